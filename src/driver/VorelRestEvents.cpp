// The driver core: what happens at the front panel, still-image events, and the front end's own events.

#include "driver/VorelRest.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"

#include <algorithm>
#include <string_view>

using namespace XVDeviceModel;
using XVWinApi::g_pKernelApi;
using XVWinApi::ScopeExit;

namespace {

// The values of PROP_AIO_FRONTPANEL_SCAN_CAPS and PROP_AIO_FRONTPANEL_FLOW_STATE.
constexpr DWORD kCanScanSeveralItemsFromPlaten = 3;
// The numbers 0 to 3 go out to the front end as they are, so the order must not change. Idle has
// to be 0, because GetFlowState leaves the zeroed answer alone when there is nothing to report.
enum FlowState : DWORD { kFlowIdle, kFlowScanRequested, kFlowNewPageRequested, kFlowPagesComplete };

// An event type that is not known counts as idle, so the front end is never handed a raw device
// number.
FlowState FlowStateOf(DWORD eventType)
{
    switch (eventType) {
    case Event_ScanRequested:
        return kFlowScanRequested;
    case Event_ScanNewPageRequested:
        return kFlowNewPageRequested;
    case Event_ScanPagesComplete:
        return kFlowPagesComplete;
    default:
        return kFlowIdle;
    }
}

// The device may send any number, or none that is one.
DWORD Truncate(double value)
{
    // Converting a double that does not fit a DWORD is undefined, hence the limit before the cast.
    // 2.9 gives 2, 5e9 gives 4294967295, and a negative number gives 0. So does NaN, because its
    // comparison with 0 is false.
    return value > 0 ? static_cast<DWORD>(std::min<double>(value, MAXDWORD)) : 0;
}

} // namespace

// Opens a walk-up session for the length of one reading. The shortcut goes back to the caller,
// while the other settings land in the m_dwFrontPanel members, from which GetHWPropValue answers
// later.
HRESULT CVorelRestScanner::GetFrontPanelSettings(std::wstring& shortcut)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetFrontPanelSettings");
    if (!m_pRestScan)
        return call = E_FAIL;

    const DWORD startTick = g_pKernelApi->GetTickCount();
    IWalkupScan* walkupScan = nullptr;
    call = m_pRestScan->OpenWalkupScanSession(&walkupScan);
    if (!walkupScan) {
        call.Trace(L"error opening Walkup Session");
        return call;
    }
    // Set up only once a session is open, so the early returns above close nothing. From here on
    // the session is closed on every way out, an exception included. The tick difference is
    // unsigned and stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const ScopeExit close([&] {
        m_pRestScan->CloseWalkupScanSession();
        call.Trace(L"Open/Query/Close of WalkupScanSettings consumed %d ms", g_pKernelApi->GetTickCount() - startTick);
    });
    return call = ReadFrontPanel(call, *walkupScan, shortcut);
}

// Asks two questions. The settings are required and decide the result; the capabilities are an
// extra that a device may lack.
HRESULT CVorelRestScanner::ReadFrontPanel(const CHRESULT2& call, IWalkupScan& walkupScan, std::wstring& shortcut)
{
    WalkupScanSettings settings;
    const HRESULT hr = walkupScan.GetWalkupScanSettings(&settings, nullptr);
    if (FAILED(hr)) {
        call.TraceAt(TraceLevel::kError, L"error getting Walkup settings");
        return hr;
    }
    shortcut = settings.Shortcut;
    // The comparison yields 1 for duplex and 0 for anything else, which is the form GetHWPropValue
    // hands out.
    m_dwFrontPanelDuplex = settings.Plex == ePlex_Duplex;

    WalkupScanCaps caps;
    // A separate variable keeps this failure out of hr, so the shortcut and the duplex setting
    // already read are still returned as a success.
    if (const HRESULT asked = walkupScan.GetWalkupScanCaps(&caps, nullptr); FAILED(asked)) {
        call.Trace(L"error getting Walkup capabilities(hr=%lx) (not supported?)", asked);
        return hr;
    }
    call.Trace(L"Device supports walkupScanCaps");
    if (caps.SupportsMultiItemScanFromPlaten) {
        m_dwFrontPanelScanCaps = kCanScanSeveralItemsFromPlaten;
        call.Trace(L"SupportsMultiItemScanFromPlaten = TRUE");
    }
    m_dwFrontPanelUserTimeout = Truncate(caps.UserActionTimeout);
    return hr;
}

// Asks the device anew each time, since the state changes while the user works at the panel. The
// caller must have set flowState to idle, which Query does by zeroing the answer.
HRESULT CVorelRestScanner::GetFlowState(DWORD& flowState)
{
    IWalkupScan* walkupScan = nullptr;
    // A device that offers no walk-up session is not an error here; the state simply stays idle.
    if (!m_pRestScan || FAILED(m_pRestScan->OpenWalkupScanSession(&walkupScan)))
        return S_OK;
    const ScopeExit close([this] { m_pRestScan->CloseWalkupScanSession(); });

    bool received = false;
    DWORD eventType = Event_Unknown;
    const HRESULT hr = walkupScan->IsScanEventReceived(&received, &eventType);
    // Without an event, or when the question fails, flowState is left alone. In the second case
    // the failure is still returned.
    if (SUCCEEDED(hr) && received)
        flowState = FlowStateOf(eventType);
    return hr;
}

STDMETHODIMP CVorelRestScanner::GetHWPropString(DWORD hSession, LPWSTR pszTagString, LPWSTR* ppszString,
                                                DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetHWPropString", hSession, pdwErrorCode);
    // The answer here is the pointer itself, so Query sets it to null and the caller finds no
    // string after a failure.
    return Query(call, ppszString, [&](SessionState&) {
        // A string view must not be built from a null pointer, so a null tag is compared as an
        // empty one.
        const wchar_t* tag = pszTagString ? pszTagString : L"";
        if (std::wstring_view(tag) != PROPSTR_AIO_FRONTPANEL_SHORTCUT) {
            call.Trace(L"Error: Not a recognized string property request pszTagString=%s", tag);
            return call.Fail(TERR_INVALID_PROPERTY);
        }

        call.Trace(L"Getting property front panel shortcut");
        std::wstring shortcut;
        // Besides the shortcut this refreshes the members behind the duplex, capability and
        // timeout values, so a front end that wants current values asks for the shortcut first.
        const HRESULT hr = GetFrontPanelSettings(shortcut);
        if (FAILED(hr)) {
            call.Trace(L"Error getting front panel settings");
            return hr;
        }
        // Room for the terminator is included: a shortcut of four characters takes five, or 10
        // bytes with the two-byte wchar_t of Windows. The memory passes to the caller, who
        // releases it with CoTaskMemFree.
        const size_t bytes = (shortcut.size() + 1) * sizeof(wchar_t);
        *ppszString = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
        // CoTaskMemAlloc reports a lack of memory with null and does not throw.
        if (!*ppszString) {
            call.Trace(L"Memory error allocating space for property string");
            return call.Fail(TERR_OUT_OF_MEMORY);
        }
        std::memcpy(*ppszString, shortcut.c_str(), bytes);
        return hr;
    });
}

STDMETHODIMP CVorelRestScanner::GetHWPropValue(DWORD hSession, LPWSTR pszTagString, DWORD* pdwValue,
                                               DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetHWPropValue", hSession, pdwErrorCode);
    return Query(call, pdwValue, [&](SessionState&) {
        // Answers from a member without going to the device. What it returns is as old as the last
        // reading by ReadFrontPanel.
        const auto cached = [&](const wchar_t* traceLine, DWORD value) {
            call.Trace(traceLine);
            *pdwValue = value;
            return S_OK;
        };
        const std::wstring tag = pszTagString ? pszTagString : L"";
        if (tag == PROPVAL_AIO_FRONTPANEL_DUPLEX)
            return cached(L"Getting property front panel duplex", m_dwFrontPanelDuplex);
        if (tag == PROP_AIO_FRONTPANEL_SCAN_CAPS)
            return cached(L"Getting property front panel scan capabilities", m_dwFrontPanelScanCaps);
        if (tag == PROP_AIO_FRONTPANEL_USER_TIMEOUT)
            return cached(L"Getting property front panel user timeout", m_dwFrontPanelUserTimeout);
        // The one value here that is fetched from the device on each request.
        if (tag == PROP_AIO_FRONTPANEL_FLOW_STATE) {
            call.Trace(L"Getting property front panel flow state");
            return GetFlowState(*pdwValue);
        }
        call.Trace(L"Error: Not a recognized value property request pszTagString=%s", tag);
        return call.Fail(TERR_INVALID_PROPERTY);
    });
}

STDMETHODIMP CVorelRestScanner::SendAppEvent(DWORD dwSession, VOREL_EVENT event, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SendAppEvent", dwSession, pdwErrorCode);
    // Uses AsLockHolder and not Locked: a read in progress holds m_csCalls, and waiting for it
    // would deliver the cancel only after the read had ended. This is also why m_bCancelReceived
    // is atomic.
    return AsLockHolder(call, [&](SessionState&) {
        if (event & T_EVENT_SW_CANCEL) {
            call.Trace(L"Cancel Event received, firing event");
            // Set before the device object is told, and set even if there is no such object. Event
            // bits other than the cancel are accepted and ignored.
            m_bCancelReceived = true;
            if (m_pRestScan)
                m_pRestScan->SetCancel(true);
        }
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::SubscribeDriverEvents(DWORD dwSession, IEventCallback* pIEvent, VOREL_EVENT events,
                                                      DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SubscribeDriverEvents", dwSession, pdwErrorCode);
    return Locked(call, [&](SessionState& state) {
        // A session has one callback and one mask. A second subscription replaces both and does
        // not add to the first.
        state.pEventCallback = XVWinApi::ComPtr<IEventCallback>(pIEvent);
        state.dwEventMask = events;
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::UnsubscribeDriverEvents(DWORD dwSession, VOREL_EVENT events, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::UnsubscribeDriverEvents", dwSession, pdwErrorCode);
    return Locked(call, [&](SessionState& state) {
        call.Trace(L"Function does nothing currently");
        // Clears just the given bits; the callback stays in the session. With bits 1 and 2 set,
        // unsubscribing 1 leaves 2. The cast comes first so that the complement is taken over a
        // whole DWORD.
        state.dwEventMask &= ~static_cast<DWORD>(events);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::StiInitialize(LPWSTR /*pszDevName*/, DWORD dwDevIOType, DWORD dwStiCapabilities,
                                              void* hParametersKey, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::StiInitialize", 0, pdwErrorCode);
    // There is no session at this point, so only the error code is checked. Checked does not take
    // m_csCalls, which is why the body takes it itself before it touches the members.
    return Checked(call, [&] {
        // This is only a warning; initialisation goes on for a network device too.
        if (dwDevIOType == T_DEVICE_IO_NETWORK)
            call.TraceNamed(L"%s WARNING: This is a networked device - no Sti handler supported");

        const CAutoCriticalSection turn(m_csCalls);
        const auto key = static_cast<HKEY>(hParametersKey);
        // Comes before the handler is looked at, so it is carried out even where there is no
        // handler and the call ends in E_NOTIMPL.
        HRESULT hr = InitForRestScan(key);
        if (FAILED(hr)) {
            *pdwErrorCode = TERR_INVALID_PARAMETER;
            call.TraceNamed(L"%s could not init rest scan");
            return hr;
        }

        if (!m_pStiHandler) {
            *pdwErrorCode = TERR_NOT_IMPLEMENTED;
            call.TraceNamed(L"%s null sti handler");
            hr = E_NOTIMPL;
        } else if (m_wstrCreateFileName.empty()) {
            call.TraceNamed(L"%s Error: port name is empty - was device disconnected?");
            *pdwErrorCode = TERR_INVALID_PARAMETER;
            return hr;
        } else {
            // The handler gets the stored m_wstrCreateFileName and not the device name the caller
            // passed, which this method does not use.
            hr = m_pStiHandler->StiInitialize(m_wstrCreateFileName.c_str(), dwDevIOType, dwStiCapabilities, key,
                                              pdwErrorCode);
            call.Trace(L"result of StiInitialize(USBPort=%s) hr=0x%08X pdwErrorCode=%d", m_wstrCreateFileName, hr,
                       *pdwErrorCode);
        }
        call.TraceNamed(L"%s: Finished hr=0x%08X", hr);
        return hr;
    });
}

// The common frame of the still-image methods below. It takes neither a session nor m_csCalls, so
// these calls do not wait for a page being read. The callable is run before this returns, so the
// lambdas may capture their arguments by reference.
template <typename Forward>
HRESULT CVorelRestScanner::ForwardToStiHandler(const wchar_t* name, Forward forward)
{
    CHRESULT2 call(m_pLog, name);
    // The lambdas use m_pStiHandler without a test of their own and rely on this one. Run keeps
    // exceptions from leaving, as in the other frames. A missing handler counts as success.
    if (m_pStiHandler)
        return call.Run(forward);
    call.TraceNamed(L"%s null sti handler - ok if network device");
    return S_OK;
}

STDMETHODIMP CVorelRestScanner::GetNumStiEvents(DWORD* pdwNumEvents)
{
    return ForwardToStiHandler(L"CVorelRestScanner::GetNumStiEvents",
                               [&] { return m_pStiHandler->GetNumStiEvents(pdwNumEvents); });
}

STDMETHODIMP CVorelRestScanner::GetStiEventInfo(DWORD dwEventIndex, STI_EVENT_INFO* pEventInfo)
{
    return ForwardToStiHandler(L"CVorelRestScanner::GetStiEventInfo",
                               [&] { return m_pStiHandler->GetStiEventInfo(dwEventIndex, pEventInfo); });
}

STDMETHODIMP CVorelRestScanner::SetStiEventHandle(void* hEvent)
{
    return ForwardToStiHandler(L"CVorelRestScanner::SetStiEventHandle",
                               [&] { return m_pStiHandler->SetStiEventHandle(hEvent); });
}

STDMETHODIMP CVorelRestScanner::GetStiEventGuid(GUID* pEventGUID)
{
    return ForwardToStiHandler(L"CVorelRestScanner::GetStiEventGuid",
                               [&] { return m_pStiHandler->GetStiEventGuid(pEventGUID); });
}

STDMETHODIMP CVorelRestScanner::EnableStiEventMonitoring()
{
    return ForwardToStiHandler(L"CVorelRestScanner::EnableStiEventMonitoring",
                               [&] { return m_pStiHandler->EnableStiEventMonitoring(); });
}

STDMETHODIMP CVorelRestScanner::DisableStiEventMonitoring(LONG IsDeviceDisconnected)
{
    // The flag is handed on unchanged; it is for the handler to tell a disconnected device from an
    // ordinary stop.
    return ForwardToStiHandler(L"CVorelRestScanner::DisableStiEventMonitoring",
                               [&] { return m_pStiHandler->DisableStiEventMonitoring(IsDeviceDisconnected); });
}
