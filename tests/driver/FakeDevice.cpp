/*
 * Plays the device model in memory, so that the driver's session code can run without a scanner.
 * CFakeDeviceSession hands the driver a CService, which makes the capabilities, the walk-up
 * interface and the job factory, and the factory makes the jobs. These objects hold a reference to
 * one FakeDevice, which must therefore outlive them. A test sets its fields to the answers wanted,
 * and Result lets an entry in `failing` override a query by name. Operations leave a word in the
 * history through Note, and TakeHistory lets the test wait for what another thread does.
 */
#include "tests/driver/FakeDevice.h"

#include "devicemodel/common/Results.h"

#include <algorithm>

using namespace XVDeviceModel;
using namespace XVUtils;

namespace TestSupport {

namespace {

// Writes the value only when the result is a success, so a failed query leaves the caller's
// variable as it was. The given value is evaluated before the call in either case, so an
// expression that creates something must not be passed along with a result that may be a failure.
template <typename Value, typename Given>
HRESULT Answer(Value& value, const Given& given, HRESULT result = S_OK)
{
    if (SUCCEEDED(result))
        value = given;
    return result;
}

class CCapabilities final : public TDisposable<IScanCapabilities> {
public:
    explicit CCapabilities(FakeDevice& device) : m_device(device) {}

    HRESULT SetInputSource(EInputSource source) override
    {
        ++m_device.sourceSelections;
        // The source is kept even if the answer is a failure, so the limits asked for afterwards
        // fail in the same way until another source is chosen.
        m_source = source;
        return Described();
    }
    HRESULT GetModelName(std::wstring& name) override
    {
        return Answer(name, L"A model with a long name", m_device.Result(__func__));
    }
    HRESULT GetMaxXRes(DWORD& value) override
    {
        // __func__ is the key looked up in `failing`, so renaming a method changes the name a test
        // must use. An entry there wins over Described, even where the source does not exist.
        return Answer(value, Limits().maxXRes, m_device.Result(__func__, Described()));
    }
    HRESULT GetMaxYRes(DWORD& value) override
    {
        return Answer(value, Limits().maxYRes, m_device.Result(__func__, Described()));
    }
    HRESULT GetMinXRes(DWORD& value) override { return Answer(value, 75u, m_device.Result(__func__, Described())); }
    HRESULT GetMaxWidth(DWORD& value) override
    {
        return Answer(value, Limits().maxWidth, m_device.Result(__func__, Described()));
    }
    HRESULT GetMinWidth(DWORD& value) override { return Answer(value, 8u, m_device.Result(__func__, Described())); }
    HRESULT GetMaxHeight(DWORD& value) override
    {
        return Answer(value, Limits().maxHeight, m_device.Result(__func__, Described()));
    }
    HRESULT GetMinHeight(DWORD& value) override { return Answer(value, 8u, m_device.Result(__func__, Described())); }
    HRESULT GetResolutions(std::vector<ResolutionEntry>& list) override
    {
        // An empty list stands for a device that does not state its resolutions: the query fails
        // and the caller's list stays untouched.
        return Answer(list, m_device.resolutions,
                      m_device.Result(__func__, m_device.resolutions.empty() ? E_SM_INFORMATIONNOTSUPPLIED : S_OK));
    }
    HRESULT GetColorEntries(std::vector<ColorEntry>& entries) override
    {
        const ColorEntry all[] = {{eColorType_Color8, {}, {eImageTransform_Sharpening}, {eGrayRendering_Red}},
                                  {eColorType_Gray8, {}, {}, {eGrayRendering_NTSC, eGrayRendering_GrayCcd}},
                                  {eColorType_K1},
                                  {eColorType_Color16}};
        // The order is that of the table, not of the set: with K1 and Gray8 in colorTypes, the
        // answer is Gray8, then K1. Whatever the caller's vector held before is dropped.
        entries.clear();
        std::ranges::copy_if(all, std::back_inserter(entries),
                             [&](const ColorEntry& entry) { return m_device.colorTypes.contains(entry.colorType); });
        return S_OK;
    }
    HRESULT IsJPEGSupported(EColorType type, bool& supported) override
    {
        // Support for JPEG does not depend on the chosen source, so this takes capabilitiesResult
        // directly and succeeds even before SetInputSource.
        return Answer(supported, m_device.jpegTypes.contains(type),
                      m_device.Result(__func__, m_device.capabilitiesResult));
    }
    HRESULT GetMaxAdfPages(DWORD& pages) override { return Answer(pages, 35u, m_device.Result(__func__)); }
    HRESULT IsDuplexSupported(bool& supported) override { return Answer(supported, true, m_device.Result(__func__)); }
    HRESULT IsSinglePageSupported(bool& supported) override
    {
        return Answer(supported, false, m_device.Result(__func__));
    }

    HRESULT GetCapabilitiesType(DWORD*) override { return E_NOTIMPL; }
    HRESULT GetDerivative(DWORD&) override { return E_NOTIMPL; }
    HRESULT GetMinYRes(DWORD&) override { return E_NOTIMPL; }
    HRESULT GetInputSourceOptions(std::vector<EInputSourceOption>&) override { return E_NOTIMPL; }
    HRESULT IsColorTypeSupported(EColorType, bool&) override { return E_NOTIMPL; }

private:
    // Any source but the feeder gets the platen's limits, the unknown one too, but there Described
    // supplies a failure, so Answer does not hand them out.
    const SourceLimits& Limits() const { return m_source == eInputSource_Adf ? m_device.feeder : m_device.platen; }

    // Fails for a source the device lacks: the unknown one before SetInputSource, or the feeder
    // when hasFeeder is false. Otherwise the test's capabilitiesResult decides.
    HRESULT Described() const
    {
        const bool exists = m_source == eInputSource_Platen || (m_source == eInputSource_Adf && m_device.hasFeeder);
        return exists ? m_device.capabilitiesResult : E_SM_INFORMATIONNOTSUPPLIED;
    }

    FakeDevice& m_device;
    EInputSource m_source = eInputSource_Unknown;
};

// Stores a setting under the text of its name, so that tests and Pixels find it by that same text:
// set_Width(8) makes m_settings["Width"] 8. Reading one that was not set gives 0 and also adds it
// to the map, which StartScan copies to the device.
#define FAKE_SETTING(Type, Name)                      \
    void get_##Name(Type& value) override             \
    {                                                 \
        value = static_cast<Type>(m_settings[#Name]); \
    }                                                 \
    void set_##Name(Type value) override              \
    {                                                 \
        m_settings[#Name] = value;                    \
    }

// One job delivers page after page. StartScan takes the next page from the device's queue,
// ReadScan hands out its bytes, and the settings and the page number carry over from one page to
// the next.
class CJob final : public TDisposable<IScanJob>, public IPageStop {
public:
    // The count lets a test see whether the driver has let go of its jobs.
    explicit CJob(FakeDevice& device) : m_device(device) { ++m_device.jobs; }
    ~CJob() override { --m_device.jobs; }

    FAKE_SETTING(DWORD, XResolution)
    FAKE_SETTING(DWORD, YResolution)
    FAKE_SETTING(DWORD, XStart)
    FAKE_SETTING(DWORD, Width)
    FAKE_SETTING(DWORD, YStart)
    FAKE_SETTING(DWORD, Height)
    FAKE_SETTING(EFormat, Format)
    FAKE_SETTING(DWORD, CompressionQFactor)
    FAKE_SETTING(EColorSpace, ColorSpace)
    FAKE_SETTING(EBitDepth, BitDepth)
    FAKE_SETTING(EInputSource, InputSourceType)
    FAKE_SETTING(EGrayRendering, GrayRendering)
    FAKE_SETTING(DWORD, ToneMapGamma)
    FAKE_SETTING(DWORD, ToneMapBrightness)
    FAKE_SETTING(DWORD, ToneMapContrast)
    FAKE_SETTING(DWORD, ToneMapHighlite)
    FAKE_SETTING(DWORD, ToneMapShadow)
    FAKE_SETTING(DWORD, ToneMapThreshold)
    FAKE_SETTING(DWORD, SharpeningLevel)
    FAKE_SETTING(DWORD, NoiseRemoval)
    FAKE_SETTING(EContentType, ContentType)

    void get_AdfOptions(bool&, bool&) override {}
    void set_AdfOptions(bool duplex, bool singlePage) override
    {
        m_settings["Duplex"] = duplex;
        m_settings["SinglePage"] = singlePage;
    }

    HRESULT StartScan() override
    {
        // The settings are published and the start is noted before anything can fail, so a test
        // also sees what a refused or cancelled start asked for.
        m_device.settings = m_settings;
        m_device.Note("start");
        // A cancel comes before startResult, and neither failure takes a page from the queue: a
        // later start still gets it.
        if (m_cancel)
            return E_SCAN_CANCELLED_HOST;
        if (FAILED(m_device.startResult))
            return m_device.startResult;
        // at() throws std::out_of_range when the test has queued no page, where front() would be
        // undefined behaviour.
        m_page = m_device.pages.at(0);
        m_device.pages.pop_front();
        m_sent = 0;
        // Without a number of its own a page follows the last one. The first is 1, and after a
        // page that states 5 the next is 6.
        m_pageNumber = m_page.number.value_or(m_pageNumber + 1);
        return S_OK;
    }

    HRESULT ReadScan(BYTE* buffer, DWORD requested, DWORD& read) override
    {
        read = 0;
        // The hook runs at every read, the empty ones included, and before the page's state is
        // looked at.
        if (m_device.onRead)
            m_device.onRead();
        // An empty read succeeds with no bytes, which tells the driver to ask again, and does not
        // move on in the page.
        if (m_device.emptyReads > 0) {
            --m_device.emptyReads;
            return S_OK;
        }
        // A page of 10 bytes read by 4 gives 4 and 4 with S_OK, then 2 with the page's ending.
        // With 8 bytes the second read is still full, so the ending comes with a third read of 0
        // bytes. After it has been told, further short reads answer S_FALSE.
        read = std::min(requested, static_cast<DWORD>(m_page.data.size() - m_sent));
        std::copy_n(m_page.data.begin() + m_sent, read, buffer);
        m_sent += read;
        // A failure is told once only, so that the driver has to remember it.
        return read == requested ? S_OK : std::exchange(m_page.ending, S_FALSE);
    }

    HRESULT StopScan(bool& bFPCancel, bool keepDeviceJob) override
    {
        return StopPage(EPageStop::Caller, bFPCancel, keepDeviceJob);
    }

    HRESULT StopPage(EPageStop stop, bool&, bool keepDeviceJob) override
    {
        const bool givenUp = stop == EPageStop::Driver;
        // Keeping the device's job takes precedence in the note: a stop by the driver that also
        // keeps it reads "stop+keep", though the result below still follows givenUp.
        m_device.Note(keepDeviceJob ? "stop+keep" : givenUp ? "stop+driver" : "stop");
        // Only a stop by the driver can answer givenUpResult; if that is not set, it gets
        // stopResult like any other.
        return givenUp ? m_device.givenUpResult.value_or(m_device.stopResult) : m_device.stopResult;
    }

    void AbortScan() override { m_device.Note("abort"); }
    void SetCancel(bool cancel) override { m_cancel = cancel; }
    HRESULT IsAdfReady(bool& ready) override
    {
        return Answer(ready, true, m_device.Result(__func__, m_device.feederResult));
    }
    // Follows from the page number, which StopScan does not reset, so it stays true between pages.
    bool IsADFScanJobInProgress() override { return m_pageNumber > 0; }
    DWORD GetPageNumber() override { return m_pageNumber; }
    HRESULT get_BytesPerLine(DWORD& value) override
    {
        return Answer(value, m_page.lineBytes, m_device.Result(__func__));
    }

    HRESULT get_ImageWidth(DWORD& value) override
    {
        return Answer(value, m_page.imageWidth.value_or(Pixels("Width", "XResolution")), m_device.Result(__func__));
    }
    HRESULT get_ImageHeight(DWORD& value) override
    {
        return Answer(value, m_page.imageHeight.value_or(Pixels("Height", "YResolution")), m_device.Result(__func__));
    }

    DWORD GetTotalLines() override { return m_page.totalLines; }
    HRESULT GetBufferInfo() override { return E_NOTIMPL; }
    HRESULT get_CanCookData(bool&) override { return E_NOTIMPL; }

private:
    // Scales a size setting to the resolution: a Width of 8 at an XResolution of 600 gives 8 * 600
    // / 300 = 16, and fractions are cut off. The product is formed in 64 bits, since that of two
    // DWORDs may not fit in 32.
    DWORD Pixels(const char* size, const char* resolution)
    {
        return static_cast<DWORD>(uint64_t{m_settings[size]} * m_settings[resolution] / 300);
    }

    FakeDevice& m_device;
    std::map<std::string, DWORD> m_settings;
    FakePage m_page;
    // Bytes of m_page already handed out. It never exceeds the size of the data, so the
    // subtraction in ReadScan cannot wrap, provided it returns to 0 whenever m_page is replaced.
    DWORD m_sent = 0;
    DWORD m_pageNumber = 0;
    std::atomic<bool> m_cancel = false;
};

class CJobFactory final : public TDisposable<IScanJobFactory> {
public:
    explicit CJobFactory(FakeDevice& device) : m_device(device) {}

    HRESULT CreateScanJob(IScanJob** job) override
    {
        // Runs before the lookup below, so the hook can still decide whether this very job fails.
        if (m_device.onNewJob)
            m_device.onNewJob();
        // The failure must return here and not through Answer, whose argument would already have
        // made a job and released it to nobody.
        if (const HRESULT failed = m_device.Result(__func__); FAILED(failed))
            return failed;
        // release() passes ownership to the caller; the job counts as alive until the caller
        // disposes of it.
        return Answer(*job, MakeDisposable<CJob>(m_device).release());
    }

    HRESULT Initialize(IXmlDocumentFactory*, IXmlDocumentCache*, XVIOStack::IHTTPClient*) override { return E_NOTIMPL; }
    HRESULT CreateWalkupScanInterface(IWalkupScan**) override { return E_NOTIMPL; }

private:
    FakeDevice& m_device;
};

class CWalkup final : public TDisposable<IWalkupScan> {
public:
    explicit CWalkup(FakeDevice& device) : m_device(device) {}

    HRESULT Subscribe(IProgress*) override
    {
        // Noted whatever the result, so a refused subscription also shows in the history.
        m_device.Note("subscribe");
        return m_device.Result(__func__, m_device.subscribeResult);
    }
    HRESULT Unsubscribe(IProgress*) override
    {
        m_device.Note("unsubscribe");
        return m_device.Result(__func__);
    }
    HRESULT IsNewScanEventReceived(bool* received, DWORD* eventType) override
    {
        const HRESULT result = IsScanEventReceived(received, eventType);
        // Noted only after the answer is complete: a test that has awaited "events" may change
        // eventType without altering the query it waited for.
        m_device.Note("events");
        return result;
    }
    HRESULT IsScanEventReceived(bool* received, DWORD* eventType) override
    {
        *eventType = m_device.eventType;
        // Judges the copy just taken instead of reading the atomic again, so both outputs agree
        // even if the test changes the type meanwhile. On failure the type has been written, but
        // *received has not.
        return Answer(*received, *eventType >= Event_ScanRequested, m_device.Result(__func__, m_device.panelResult));
    }
    HRESULT GetWalkupScanSettings(WalkupScanSettings* settings, IProgress*) override
    {
        return Answer(*settings, m_device.panelSettings, m_device.Result(__func__, m_device.panelResult));
    }
    HRESULT GetWalkupScanCaps(WalkupScanCaps* caps, IProgress*) override
    {
        return Answer(*caps, m_device.panelCaps, m_device.Result(__func__));
    }

    HRESULT IsSubscribed(bool*, IProgress*) override { return E_NOTIMPL; }
    HRESULT WaitForScanEvent(bool*, DWORD, DWORD*, IProgress*) override { return E_NOTIMPL; }
    HRESULT GetSubscriptionInfo(WalkupScanClientInfo*, IProgress*) override { return E_NOTIMPL; }
    HRESULT GetWalkupScanClients(WalkupScanClients*, IProgress*) override { return E_NOTIMPL; }
    HRESULT OpenSession(DWORD, DWORD, DWORD, IProgress*) override { return E_NOTIMPL; }
    HRESULT CloseSession() override { return E_NOTIMPL; }

private:
    FakeDevice& m_device;
};

class CService final : public TDisposable<IScanService> {
public:
    explicit CService(FakeDevice& device) : m_device(device) { ++m_device.services; }
    ~CService() override { --m_device.services; }

    HRESULT OpenSession(IProgress*, DWORD) override
    {
        m_device.Note("open");
        return m_device.Result(__func__);
    }
    HRESULT CloseSession() override
    {
        m_device.Note("close");
        return m_device.Result(__func__);
    }
    HRESULT GetCapabilities(IScanCapabilities** made) override
    {
        // As with the jobs, a failure returns before anything is made, or the new object would
        // have no owner.
        if (const HRESULT failed = m_device.Result(__func__); FAILED(failed))
            return failed;
        return Answer(*made, MakeDisposable<CCapabilities>(m_device).release());
    }
    HRESULT GetJobFactory(IScanJobFactory** made) override
    {
        if (const HRESULT failed = m_device.Result(__func__); FAILED(failed))
            return failed;
        return Answer(*made, MakeDisposable<CJobFactory>(m_device).release());
    }
    HRESULT CreateWalkupScanInterface(IWalkupScan** made) override
    {
        if (const HRESULT failed = m_device.Result(__func__, m_device.walkupResult); FAILED(failed))
            return failed;
        return Answer(*made, MakeDisposable<CWalkup>(m_device).release());
    }

    HRESULT Initialize(XVDeviceManager::IDevice*, IProgress*, std::vector<XVDeviceManager::FunctionType>) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDevice(XVDeviceManager::IDevice**) override { return E_NOTIMPL; }
    HRESULT GetHTTPClient(XVIOStack::IHTTPClient**) override { return E_NOTIMPL; }
    HRESULT GetFriendlyName(std::wstring&) override { return E_NOTIMPL; }
    HRESULT GetFunctionTypes(std::vector<XVDeviceManager::FunctionType>&) override { return E_NOTIMPL; }
    HRESULT PurgeXmlFileCache() override { return E_NOTIMPL; }

private:
    FakeDevice& m_device;
};

} // namespace

// A named entry wins over `otherwise` whether that is a success or a failure. The map's
// transparent comparison finds a string_view without building a string.
HRESULT FakeDevice::Result(std::string_view query, HRESULT otherwise) const
{
    const auto named = failing.find(query);
    return named == failing.end() ? otherwise : named->second;
}

void FakeDevice::Note(const std::string& event)
{
    const std::scoped_lock lock(m_mutex);
    // Words are joined by one blank and none leads, so "stop" and then "events" read "stop
    // events".
    m_history += (m_history.empty() ? "" : " ") + event;
    m_noted.notify_all();
}

// Returns the history and empties it. Without an awaited text it returns at once, since every
// string ends with the empty one. After 20 s it returns whatever has come, so that the test fails
// in its comparison and does not hang. "unsubscribe" also ends with "subscribe"; to wait for the
// latter after another word, pass it with a leading blank.
std::string FakeDevice::TakeHistory(std::string_view awaited)
{
    std::unique_lock lock(m_mutex);
    m_noted.wait_for(lock, std::chrono::seconds(20), [&] { return m_history.ends_with(awaited); });
    return std::exchange(m_history, {});
}

HRESULT CFakeDeviceSession::CreateScanService(DisposablePtr<IScanService>& service)
{
    // The hook can refuse the connection; then no service is made or counted, and the caller's
    // pointer stays as it was.
    const HRESULT result = m_device.onConnect ? m_device.onConnect() : S_OK;
    if (SUCCEEDED(result))
        service = MakeDisposable<CService>(m_device);
    return result;
}

} // namespace TestSupport
