/*
 * Runs one simulated scanner: the USB pipe and the network port hand each connection to a
 * conversation, and all conversations work on the one state in Parts. The public methods reach
 * that same state through Change or under its mutex. The event in `pulled` stands for the cable:
 * setting it ends the USB listeners, and PlugIn then puts a fresh event and a fresh USB port in
 * place. Where both locks are needed, usbMutex comes first.
 */
#include "rig/scanner/Scanner.h"

#include "rig/scanner/Conversation.h"
#include "rig/scanner/NetworkPort.h"
#include "rig/scanner/UsbPort.h"

#include <algorithm>

namespace Rig {

namespace {

std::wstring NewPipeName()
{
    // The process id keeps processes apart, the counter the scanners within one: the first in
    // process 1234 ends in 1234-1.
    static std::atomic<unsigned> scanners = 0;
    return L"\\\\.\\pipe\\scanner-" + std::to_wstring(GetCurrentProcessId()) + L'-' + std::to_wstring(++scanners);
}

CNetworkPort::SharedEvent NewCable()
{
    // With manual reset, one SetEvent releases all waiting threads, and PlugIn can test the event
    // without clearing it.
    return std::make_shared<const DeviceHandle>(MakeManualResetEvent());
}

} // namespace

struct CScanner::Parts : DeviceState {
    // The network port asks for the current event through a callback, since PlugIn replaces it.
    // The USB port holds the bare handle, and so is built anew with each event.
    explicit Parts(const ScannerOptions& chosen)
        : DeviceState(chosen), network([this] { return Change([&] { return pulled; }); }, Server(/*usb=*/false))
    {
        unplug = [this] { Pull(); };
        usb.emplace(pipeName, pulled->get(), Server(/*usb=*/true));
    }

    // Destroying `usb` joins its listeners, which wait on this event. Without the signal, the join
    // would hang on a listener that has no client.
    ~Parts() { SetEvent(pulled->get()); }

    std::function<void(CChannel&)> Server(bool usb)
    {
        return [this, usb](CChannel& channel) { CConversation(*this, channel, usb).Run(); };
    }

    // Only signals, so that a connection's own thread may call it.
    void Pull()
    {
        Change([&] {
            SetEvent(pulled->get());
            engine.EndJob(engine.LatestJob(), JobEnding::CancelledAtPanel);
        });
        Announce(false);
    }

    void PlugIn()
    {
        const std::scoped_lock lock(usbMutex);
        // Still plugged in: connections stay and nothing is announced. usbMutex is enough to read
        // the event, because replacing it takes both locks.
        if (WaitForSingleObject(pulled->get(), 0) != WAIT_OBJECT_0)
            return;
        // The old port goes before its event, as its threads use the bare handle until they are
        // joined. After Unplug it is already gone, but not after a Pull by a connection.
        usb.reset();
        Change([&] { pulled = NewCable(); });
        usb.emplace(pipeName, pulled->get(), Server(/*usb=*/true));
        Announce(true);
    }

    void Announce(bool plugged)
    {
        // The handler is copied under the device's lock and called outside it. PlugIn and Unplug
        // still hold usbMutex meanwhile, so it must not call LiftFault, Unplug or UsbClients on
        // their thread.
        if (const auto handler = Change([&] { return plugHandler; }))
            handler(plugged);
    }

    // Members are destroyed from the bottom up, so both ports go before the event and the name.
    const std::wstring pipeName = NewPipeName();
    std::function<void(bool)> plugHandler;
    CNetworkPort::SharedEvent pulled = NewCable(); // replaced under both locks; a set one stays set
    std::mutex usbMutex;                           // taken before the device's, and never by a connection
    std::optional<CUsbPort> usb;
    CNetworkPort network;
};

CScanner::CScanner(const ScannerOptions& options) : m_parts(std::make_unique<Parts>(options)) {}

CScanner::~CScanner() = default;

std::wstring CScanner::PipeName() const
{
    return m_parts->pipeName;
}

unsigned short CScanner::Port() const
{
    return m_parts->network.Port();
}

void CScanner::LoadPlaten(Page page)
{
    m_parts->Change([&] { m_parts->engine.LoadPlaten(std::move(page)); });
}

void CScanner::LaySheet(Page sheet)
{
    m_parts->Change([&] { m_parts->engine.LaySheet(std::move(sheet)); });
}

void CScanner::LoadFeeder(std::vector<Page> pages)
{
    m_parts->Change([&] { m_parts->engine.LoadFeeder(std::move(pages)); });
}

std::size_t CScanner::PagesInFeeder() const
{
    const std::scoped_lock lock(m_parts->mutex);
    return m_parts->engine.PagesInFeeder();
}

void CScanner::Inject(Fault fault, FaultScope scope)
{
    m_parts->Change([&] { m_parts->faults.Inject(fault, scope); });
}

void CScanner::SendInstead(Page image, FaultScope scope)
{
    // Fault and image are set in one Change, so no page meets the fault without its image. Only
    // the bytes of the Page are used.
    m_parts->Change([&] {
        m_parts->faults.Inject(Fault::OtherImage, scope);
        m_parts->faults.SetOtherImage(std::move(image.data));
    });
}

bool CScanner::WaitForFault(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_parts->mutex);
    return m_parts->changed.wait_for(lock, timeout, [&] { return m_parts->faults.HasStruck(); });
}

void CScanner::LiftFault()
{
    m_parts->Change([&] {
        m_parts->faults = {};
        m_parts->engine.ForceStatus({}, {});
    });
    // Outside the Change above, because PlugIn takes usbMutex, which must come before the device's
    // lock.
    m_parts->PlugIn();
}

void CScanner::BreakExchange(unsigned ordinal, Breakage breakage)
{
    m_parts->Change([&] { m_parts->faults.BreakExchange(ordinal, breakage); });
}

void CScanner::Unplug()
{
    // Pull comes before reset, whose join needs the event set. A connection's thread must use
    // `unplug` instead, or it would join itself.
    const std::scoped_lock lock(m_parts->usbMutex);
    m_parts->Pull();
    m_parts->usb.reset();
}

void CScanner::SetPlugHandler(std::function<void(bool)> handler)
{
    m_parts->Change([&] { m_parts->plugHandler = std::move(handler); });
}

void CScanner::SetStatus(std::string scannerState, std::string adfState)
{
    m_parts->Change([&] { m_parts->engine.ForceStatus(std::move(scannerState), std::move(adfState)); });
}

void CScanner::SetInterceptor(Interceptor interceptor)
{
    m_parts->Change([&] { m_parts->interceptor = std::move(interceptor); });
}

void CScanner::PressCancel()
{
    m_parts->Change([&] { m_parts->engine.EndJob(m_parts->engine.LatestJob(), JobEnding::CancelledAtPanel); });
}

bool CScanner::PressScan(const PanelChoice& choice)
{
    if (!m_parts->Change([&] { return m_parts->panel.PressScan(choice); }))
        return false;
    if (const auto interrupt = m_parts->Change([&] { return m_parts->interruptHandler; }))
        interrupt();
    return true;
}

void CScanner::SetInterruptHandler(std::function<void()> handler)
{
    m_parts->Change([&] { m_parts->interruptHandler = std::move(handler); });
}

std::vector<ScanDestination> CScanner::Destinations() const
{
    const std::scoped_lock lock(m_parts->mutex);
    return m_parts->panel.Destinations();
}

bool CScanner::WaitForDestinations(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_parts->mutex);
    // Exactly `count`: a wait for 1 goes on while 2 are registered.
    return m_parts->changed.wait_for(lock, timeout, [&] { return m_parts->panel.Destinations().size() == count; });
}

std::vector<ScannerExchange> CScanner::Log() const
{
    const std::scoped_lock lock(m_parts->mutex);
    std::vector<ScannerExchange> log;
    log.reserve(m_parts->log.size());
    for (const auto& entry : m_parts->log)
        log.push_back(*entry);
    return log;
}

std::size_t CScanner::CountRequests(std::string_view method, std::string_view targetPrefix) const
{
    const std::scoped_lock lock(m_parts->mutex);
    return static_cast<std::size_t>(std::ranges::count_if(m_parts->log, [&](const auto& entry) {
        // The target need only begin so: /Jobs/JobList/1 also counts /Jobs/JobList/10.
        return entry->request.method == method && entry->request.target.starts_with(targetPrefix);
    }));
}

void CScanner::ClearLog()
{
    m_parts->Change([&] { m_parts->log = decltype(m_parts->log)(); });
}

std::vector<std::string> CScanner::Refusals() const
{
    const std::scoped_lock lock(m_parts->mutex);
    return m_parts->refusals;
}

std::string CScanner::JobState() const
{
    const std::scoped_lock lock(m_parts->mutex);
    return m_parts->engine.JobState();
}

std::uint64_t CScanner::PageBytesSent() const
{
    const std::scoped_lock lock(m_parts->mutex);
    return m_parts->pageBytesSent;
}

unsigned CScanner::UsbClients() const
{
    const std::scoped_lock lock(m_parts->usbMutex);
    return m_parts->usb ? m_parts->usb->Clients() : 0;
}

} // namespace Rig
