/*
 * Runs one scan job as a state machine that the client's own requests drive. PostJob creates the
 * job, reads through GetJob count down the preparation, BeginUpload takes the image, and
 * CompleteUpload leads to the next page or to the end; EndJob may cut in between. An ended job
 * stays in m_job, so that it can still be read and the next number follows from it. Progress goes
 * through Touch, which renews both the update counter and the time of the last contact.
 */
#include "rig/scanner/ScanEngine.h"

#include "rig/scanner/Documents.h"
#include "rig/scanner/XmlElement.h"

#include <algorithm>
#include <utility>

namespace Rig {

namespace {

constexpr std::string_view kProcessing = "Processing";
constexpr std::uint8_t kWhite = 0xFF;

std::string JobUrl(unsigned job)
{
    return "/Jobs/JobList/" + std::to_string(job);
}

void CheckPage(const Page& page, const ScanSettings& settings)
{
    // The height is left out on purpose of the comparison: BeginUpload cuts a raw page that is
    // longer than the scan area and sends a shorter one as it is.
    if (page.format != settings.format || page.mode != settings.mode || page.width != settings.PixelWidth())
        throw CRefusal("the settings do not describe the loaded page", Status::kConflict);
}

void CheckSheet(const Page& sheet, const ScanSettings& settings)
{
    // The sums are made in 64 bits, so that a large offset cannot wrap round and seem to fit.
    const bool fits = std::uint64_t{settings.PixelLeft()} + settings.PixelWidth() <= sheet.width &&
                      std::uint64_t{settings.PixelTop()} + settings.PixelHeight() <= sheet.height;
    if (settings.format != PageFormat::Raw || sheet.mode != settings.mode || !fits)
        throw CRefusal("the scan area is not all on the sheet, or not in its mode", Status::kConflict);
}

} // namespace

void CScanEngine::ForceStatus(std::string scannerState, std::string adfState)
{
    m_forcedScannerState = std::move(scannerState);
    m_forcedAdfState = std::move(adfState);
}

bool CScanEngine::IsRunning(unsigned job) const
{
    return m_job && m_job->id == job && m_job->state == kProcessing;
}

ScannerResponse CScanEngine::GetStatus(bool busy)
{
    DropAbandonedJob();
    std::string scanner = m_forcedScannerState;
    // A forced state wins over both the fault and a running job. Each of the two states is
    // replaced by itself, so a forced scanner state with an empty feeder state still shows the
    // true feeder.
    if (scanner.empty())
        scanner = busy || IsRunning(LatestJob()) ? "BusyWithScanJob" : "Idle";
    std::string feeder = m_forcedAdfState;
    if (feeder.empty())
        feeder = m_feeder.empty() ? "Empty" : "Loaded";
    feeder = m_options.hasFeeder ? Render("AdfState", {{"state", feeder}}) : std::string();
    return DocumentResponse(Render("ScanStatus", {{"scanner", scanner}, {"feeder", feeder}}));
}

ScannerResponse CScanEngine::PostJob(const ScannerRequest& request)
{
    // Parsing comes before the look at the device's state, so bad settings are refused even while
    // another job runs.
    const ScanSettings settings = ParseScanSettings(request, m_options.hasFeeder);
    // Frees the device from a job whose client has gone silent, which would otherwise block this
    // one.
    DropAbandonedJob();
    if (IsRunning(LatestJob()))
        return StatusResponse(Status::kServiceUnavailable);
    // After a jam or another failure the forced state keeps new jobs out, those for the platen
    // included, until ForceStatus clears it or sets "Idle".
    const bool outOfOrder = !m_forcedScannerState.empty() && m_forcedScannerState != "Idle";
    if (outOfOrder || (settings.feeder && m_feeder.empty()))
        return StatusResponse(Status::kConflict);
    CheckLoadedPages(settings);

    const unsigned id = LatestJob() + 1;
    // Whatever can turn the request away has been done by now, so a refused request leaves the
    // previous job readable. The fresh Job also drops that job's finished page and late upload.
    m_job = Job{};
    m_job->id = id;
    m_job->settings = settings;
    m_job->state = kProcessing;
    // Moves the page from 0 to 1 and sets the time of last contact, without which the new job
    // would look abandoned.
    PrepareNextPage();
    return CreatedResponse(request, JobUrl(id));
}

ScannerResponse CScanEngine::GetJobList() const
{
    return m_job ? DocumentResponse(Render("JobList", {{"jobs", RenderJob()}})) : StatusResponse(Status::kNoContent);
}

ScannerResponse CScanEngine::GetJob(unsigned job)
{
    if (!m_job || m_job->id != job)
        return StatusResponse(Status::kNotFound);
    // With uploadingReads at 2, two reads still show the page as uploading and the third finishes
    // it. The late upload is emptied first, so it is finished once and the counter no longer
    // matters.
    if (m_job->lateUpload && m_job->uploadingReads-- == 0)
        FinishUpload(*std::exchange(m_job->lateUpload, std::nullopt));
    // Rendered before the countdown, so with preparingReads at 2 two reads say "PreparingScan" and
    // the third "ReadyToUpload". Only the last step of the countdown calls Touch; a plain read
    // must not alter the document, or its entity tag would never match.
    ScannerResponse response = DocumentResponse(RenderJob());
    m_job->lastHeardOf = m_options.clock();
    if (m_job->preparingReads != 0 && --m_job->preparingReads == 0)
        Touch();
    return response;
}

ScannerResponse CScanEngine::PutJob(unsigned job, const ScannerRequest& request)
{
    const XmlElement root = ParseBody(request, SchemaNamespace("/kosm/jobs/2009/04/30"), "Job");
    CXmlSequence command(root);
    command.Required("JobUrl").OneOf({JobUrl(job)});
    command.Required("JobState").OneOf({"Canceled"});
    command.ExpectEnd();
    if (!m_job || m_job->id != job)
        return StatusResponse(Status::kNotFound);
    // Cancelling a job that has already ended changes nothing and still succeeds.
    EndJob(job, JobEnding::CancelledByClient);
    return StatusResponse(Status::kOk);
}

std::optional<Upload> CScanEngine::BeginUpload(unsigned job, unsigned page)
{
    if (!IsRunning(job))
        return std::nullopt;
    // A page can be fetched once, and only when its turn has come. linesUploading stays set until
    // the next page is prepared, which bars a second request for the same page.
    if (page != m_job->page || m_job->preparingReads != 0 || m_job->linesUploading)
        throw CRefusal("the page is not ready to upload", Status::kConflict);
    // A job starts or goes on only with a page in the feeder, so this happens when LoadFeeder has
    // emptied it since.
    if (m_job->settings.feeder && m_feeder.empty()) {
        EndJob(job, JobEnding::Mispick);
        return std::nullopt;
    }

    const Page image = TakePage();
    const bool jpeg = image.format == PageFormat::Jpeg;
    // A raw page of 3508 lines in an area of 3300 sends 3300; one of 1000 lines sends 1000. A JPEG
    // file cannot be cut by lines and goes out whole.
    const unsigned lines = jpeg ? image.height : std::min(image.height, m_job->settings.PixelHeight());
    m_job->linesUploading = lines;
    m_job->finished.reset();
    Touch();
    return Upload{job, page, image.data, jpeg ? image.data->size() : lines * BytesPerLine(image.mode, image.width),
                  jpeg};
}

void CScanEngine::CompleteUpload(const Upload& upload)
{
    if (IsRunning(upload.job) && m_options.uploadingReads != 0) {
        m_job->lateUpload = upload;
        m_job->uploadingReads = m_options.uploadingReads;
    } else {
        FinishUpload(upload);
    }
}

void CScanEngine::FinishUpload(const Upload& upload)
{
    if (!IsRunning(upload.job))
        return;
    // Must come before PrepareNextPage, which clears the count of lines.
    m_job->finished = FinishedPage{upload.page, "UploadCompleted", m_job->linesUploading.value_or(0)};

    const ScanSettings& settings = m_job->settings;
    // In duplex, odd pages are fronts and even pages backs, so a single sheet ends after page 2,
    // otherwise after page 1.
    const bool sheetIsDone = !settings.duplex || upload.page % 2 == 0;
    if (settings.feeder && !m_feeder.empty() && !(settings.singleSheet && sheetIsDone))
        PrepareNextPage();
    else
        m_job->state = "Completed";
    Touch();
}

void CScanEngine::EndJob(unsigned job, JobEnding ending)
{
    if (!IsRunning(job))
        return;
    m_job->lateUpload.reset();
    const bool failed = ending == JobEnding::Jam || ending == JobEnding::Mispick;
    m_job->state = failed ? "ProcessingError" : "Canceled";
    m_job->finished =
        FinishedPage{m_job->page, ending == JobEnding::CancelledByClient ? "CanceledByClient" : "CanceledByDevice", 1};
    // A failure outlasts its job as a forced state. On the platen it sets only the scanner's state
    // and lets the feeder show its true one.
    if (failed && m_job->settings.feeder)
        ForceStatus("AdfError", ending == JobEnding::Jam ? "Jammed" : "PickFailure");
    else if (failed)
        ForceStatus("MotorFailure", {});
    Touch();
}

void CScanEngine::CheckLoadedPages(const ScanSettings& settings) const
{
    if (settings.feeder) {
        for (const Page& page : m_feeder)
            CheckPage(page, settings);
    } else if (m_platen && m_platenIsSheet) {
        CheckSheet(*m_platen, settings);
    } else if (m_platen) {
        CheckPage(*m_platen, settings);
    } else if (settings.format != PageFormat::Raw) {
        throw CRefusal("a JPEG scan needs a JPEG page on the platen", Status::kConflict);
    }
}

void CScanEngine::DropAbandonedJob()
{
    // Silence during an upload is no sign of an abandoned job, since the client is busy receiving.
    // The test runs only when a status or a new job is asked for, so until then a late read by the
    // owner keeps the job alive.
    if (m_job && !m_job->linesUploading && m_options.clock() - m_job->lastHeardOf >= m_options.abandonedJobTimeout)
        EndJob(m_job->id, JobEnding::CancelledByClient);
}

void CScanEngine::PrepareNextPage()
{
    ++m_job->page;
    m_job->preparingReads = m_options.preparingReads;
    m_job->linesUploading.reset();
    Touch();
}

void CScanEngine::Touch()
{
    ++m_job->updates;
    m_job->lastHeardOf = m_options.clock();
}

Page CScanEngine::TakePage()
{
    const ScanSettings& settings = m_job->settings;
    if (settings.feeder) {
        Page page = std::move(m_feeder.front());
        m_feeder.pop_front();
        return page;
    }
    // The platen's page is copied and stays for further jobs, while a feeder page is used up. An
    // empty platen scans as white, and 0xFF is white in every raw mode, padding bits included.
    if (m_platen)
        return m_platenIsSheet ? ScanSheet() : *m_platen;
    const std::size_t size = BytesPerLine(settings.mode, settings.PixelWidth()) * settings.PixelHeight();
    return RawPage(settings.mode, settings.PixelWidth(), Bytes(size, kWhite));
}

Page CScanEngine::ScanSheet() const
{
    const ScanSettings& settings = m_job->settings;
    return Cut(*m_platen, settings.PixelLeft(), settings.PixelTop(), settings.PixelWidth(), settings.PixelHeight());
}

std::string CScanEngine::RenderJob() const
{
    std::string finished;
    if (const auto& page = m_job->finished)
        finished = Render("PostScanPage", {{"number", page->number}, {"state", page->state}, {"lines", page->lines}});
    return Render("Job", {{"url", JobUrl(m_job->id)},
                          {"state", m_job->state},
                          {"update", std::to_string(m_job->id) + '-' + std::to_string(m_job->updates)},
                          {"postScanPage", finished},
                          {"preScanPage", m_job->state == kProcessing ? RenderPageToCome() : std::string()}});
}

std::string CScanEngine::RenderPageToCome() const
{
    const char* const waitingState = m_job->preparingReads != 0 ? "PreparingScan" : "ReadyToUpload";
    // The engine only announces the rotation and sends the data as loaded, so backs must be loaded
    // already turned.
    const bool backSide = m_job->settings.duplex && m_job->page % 2 == 0;
    const std::string url = "/Scan/Jobs/" + std::to_string(m_job->id) + "/Pages/" + std::to_string(m_job->page);
    return Render("PreScanPage", {{"number", m_job->page},
                                  {"state", m_job->linesUploading ? "Uploading" : waitingState},
                                  {"bufferInfo", RenderBufferInfo(m_job->settings)},
                                  {"url", url},
                                  {"orientation", backSide ? "Rotated180" : "Normal"}});
}

} // namespace Rig
