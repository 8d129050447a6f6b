#pragma once

#include "rig/scanner/ScanSettings.h"
#include "rig/scanner/Scanner.h"

#include <deque>
#include <optional>

namespace Rig {

// The image of one page on its way to a client.
struct Upload {
    unsigned job = 0;
    unsigned page = 0;
    std::shared_ptr<const Bytes> data;
    std::size_t size = 0; // of the part that lies within the scan area
    bool jpeg = false;
};

enum class JobEnding { CancelledByClient, CancelledAtPanel, Jam, Mispick };

// Platen, feeder and the one job that the device runs at a time. Not locked. A wrong request throws CRefusal.
class CScanEngine {
public:
    explicit CScanEngine(const ScannerOptions& options) : m_options(options) {}

    void LoadPlaten(Page page)
    {
        m_platen = std::move(page);
        m_platenIsSheet = false;
    }
    void LaySheet(Page sheet)
    {
        m_platen = std::move(sheet);
        m_platenIsSheet = true;
    }
    void LoadFeeder(std::vector<Page> pages) { m_feeder.assign(pages.begin(), pages.end()); }
    std::size_t PagesInFeeder() const { return m_feeder.size(); }
    // These states hold in place of the true ones until both are emptied. A jam sets them too.
    void ForceStatus(std::string scannerState, std::string adfState);
    std::string JobState() const { return m_job ? m_job->state : std::string(); }
    unsigned LatestJob() const { return m_job ? m_job->id : 0; }
    // The page that the latest job is at.
    unsigned CurrentPage() const { return m_job ? m_job->page : 0; }
    bool IsRunning(unsigned job) const;
    bool WasCancelled(unsigned job) const { return job != LatestJob() || JobState() == "Canceled"; }

    ScannerResponse GetStatus(bool busy);
    ScannerResponse PostJob(const ScannerRequest& request);
    ScannerResponse GetJobList() const;
    ScannerResponse GetJob(unsigned job);
    ScannerResponse PutJob(unsigned job, const ScannerRequest& request);

    // Nothing, once the job has ended.
    std::optional<Upload> BeginUpload(unsigned job, unsigned page);
    // Both leave a job alone that has ended meanwhile.
    void CompleteUpload(const Upload& upload);
    void EndJob(unsigned job, JobEnding ending);

private:
    struct FinishedPage {
        unsigned number = 0;
        std::string state;
        unsigned lines = 0;
    };

    struct Job {
        unsigned id = 0;
        ScanSettings settings;
        std::string state;
        unsigned updates = 0;
        std::chrono::steady_clock::time_point lastHeardOf;
        // The page to come, while the job is Processing.
        unsigned page = 0;
        unsigned preparingReads = 0;
        std::optional<unsigned> linesUploading;
        std::optional<FinishedPage> finished;
        // A page that has been sent and is written down as such only after so many more reads of the job.
        std::optional<Upload> lateUpload;
        unsigned uploadingReads = 0;
    };

    void FinishUpload(const Upload& upload);
    void CheckLoadedPages(const ScanSettings& settings) const;
    Page ScanSheet() const;
    void DropAbandonedJob();
    void PrepareNextPage();
    void Touch();
    Page TakePage();
    std::string RenderJob() const;
    std::string RenderPageToCome() const;

    const ScannerOptions m_options;
    std::optional<Page> m_platen;
    bool m_platenIsSheet = false; // the platen's page is all of the sheet, and not the image of the scan area
    std::deque<Page> m_feeder;
    std::optional<Job> m_job;
    std::string m_forcedScannerState;
    std::string m_forcedAdfState;
};

} // namespace Rig
