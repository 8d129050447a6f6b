#pragma once

#include "rig/scanner/Fault.h"
#include "rig/scanner/Message.h"
#include "rig/scanner/Page.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Rig {

enum class Framing { FixedLength, Chunked };
enum class WalkupGeneration { First, Second };

struct ScannerOptions {
    Framing framing = Framing::FixedLength; // of documents and pages
    WalkupGeneration walkup = WalkupGeneration::Second;
    bool hasFeeder = true;
    unsigned preparingReads = 1; // reads of the job that show each page as PreparingScan
    unsigned uploadingReads = 0; // reads of the job after a page's last byte that still show the page as Uploading
    // A job that its client has left alone for so long gives way to whoever asks for the status or for a new job.
    std::chrono::milliseconds abandonedJobTimeout{10000};
    // What that time is measured by. Any thread may call it.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
    // Over USB, what is left of a page when its handle is closed comes first on the next handle, to its end.
    bool pageOutlivesUsbHandle = false;
};

// What the user chooses at the front panel.
struct PanelChoice {
    std::string event = "ScanRequested"; // seen by the second generation only
    std::string shortcut = "SavePDF";
    std::string plex = "Simplex";
};

// A computer that has registered for scans started at the front panel.
struct ScanDestination {
    std::string uri;
    std::string name;
    std::string hostname;
    std::string linkType;
    PanelChoice choice;
};

// The simulated device. It speaks KOSM over HTTP on a named pipe (its USB interface) and on a loopback port, from
// threads of its own, to any number of clients, and from the moment it is constructed. Any thread may call it.
//
// It scans up to 2550 x 3508 (platen) or 2550 x 4200 (feeder), in 1/300 inch, at 75 to 1200 dpi. A loaded page is the
// image of the scan area: settings with another format, mode or width in pixels get 409. A raw page is cut at the
// height asked for and never filled up; a JPEG page is sent whole. An empty platen scans white, raw only. A sheet laid
// on the platen is the exception: the scan takes its area out of it.
// Its resources lie at their default paths; jobs are "/Jobs/JobList/N", from 1.
class CScanner {
public:
    // Sees each answer before it is sent, on the device's thread and outside its lock, and may change it. A page's
    // image is sent only while the status stays 200 and the body empty.
    using Interceptor = std::function<void(const ScannerRequest&, ScannerResponse&)>;

    explicit CScanner(const ScannerOptions& options = {});
    ~CScanner();

    // Both belong to this object alone and stay the same for its life.
    std::wstring PipeName() const;
    unsigned short Port() const;

    void LoadPlaten(Page page);
    // Lays a raw sheet on the platen in place of that page: the image of the platen from its top left corner, at the
    // resolution of the scans to come. A scan gets the part that its area covers, and one that reaches past it 409.
    void LaySheet(Page sheet);
    // Replaces what is in the feeder. A simplex job takes each page for a sheet, a duplex job each pair.
    void LoadFeeder(std::vector<Page> pages);
    std::size_t PagesInFeeder() const;

    // One fault holds at a time.
    void Inject(Fault fault, FaultScope scope = {});
    // Sends this image in place of the page that a job describes, whose information stays that of the page. The image
    // is any bytes, of any kind or size.
    void SendInstead(Page image, FaultScope scope = {});
    // Waits until the fault last injected has struck; a Stall has then reached the middle of its page.
    bool WaitForFault(std::chrono::milliseconds timeout) const;
    // Ends the fault and any pending breakage, clears a jam and the states set below, and plugs the device in.
    void LiftFault();
    // Breaks one exchange: 1 is the next.
    void BreakExchange(unsigned ordinal, Breakage breakage);
    // Breaks every connection, ends the job, and accepts no client until LiftFault.
    void Unplug();
    // Is told, on any thread, each time the device is unplugged or plugged in.
    void SetPlugHandler(std::function<void(bool plugged)> handler);
    // Makes the status document say these texts. An empty one leaves the true state.
    void SetStatus(std::string scannerState, std::string adfState = {});
    void SetInterceptor(Interceptor interceptor);

    void PressCancel();
    // Starts a scan to the destination registered last, and raises the USB interrupt. False without a destination.
    bool PressScan(const PanelChoice& choice = {});
    // The handler runs on the thread that calls PressScan.
    void SetInterruptHandler(std::function<void()> handler);
    std::vector<ScanDestination> Destinations() const;
    bool WaitForDestinations(std::size_t count, std::chrono::milliseconds timeout) const;

    std::vector<ScannerExchange> Log() const;
    std::size_t CountRequests(std::string_view method, std::string_view targetPrefix) const;
    void ClearLog();
    // Why requests were refused as malformed or out of place. A sound client leaves this empty.
    std::vector<std::string> Refusals() const;
    // The JobState of the latest job, or nothing before the first.
    std::string JobState() const;
    // Of all pages so far, on every connection.
    std::uint64_t PageBytesSent() const;
    // Clients that hold the pipe open.
    unsigned UsbClients() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace Rig
