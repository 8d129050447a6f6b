#include "driver/RestStiHandler.h"

#include "driver/RegistryAccess.h"
#include "utils/StringUtils.h"
#include "winapi/RegistryApi.h"

namespace XVRestScan {

namespace {

constexpr int kQueryAttempts = 20;
constexpr DWORD kQueryPauseMs = 500;

} // namespace

CRestStiHandler::~CRestStiHandler()
{
    CBaseStiHandler::DisableStiEventMonitoring(FALSE);
}

HRESULT CRestStiHandler::StiInitialize(LPCWSTR portName, DWORD devIOType, DWORD stiCapabilities, HKEY parametersKey,
                                       DWORD* errorCode)
{
    CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::StiInitialize", 0, errorCode);
    LoadEvents(parametersKey);
    return call = CBaseStiHandler::StiInitialize(portName, devIOType, stiCapabilities, parametersKey, errorCode);
}

HRESULT CRestStiHandler::GetNumStiEvents(DWORD* count)
{
    CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::GetNumStiEvents");
    if (!count)
        return call = E_POINTER;
    const CAutoCriticalSection lock(m_csEvents);
    *count = static_cast<DWORD>(m_events.size());
    return call;
}

HRESULT CRestStiHandler::GetStiEventInfo(DWORD index, STI_EVENT_INFO* info)
{
    CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::GetStiEventInfo");
    if (!info)
        return call = E_POINTER;
    const CAutoCriticalSection lock(m_csEvents);
    if (index >= m_events.size())
        return call = E_INVALIDARG;
    *info = m_events[index];
    return call;
}

void CRestStiHandler::LoadEvents(HKEY parametersKey)
{
    const CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::LoadEvents");
    const CAutoCriticalSection lock(m_csEvents);
    m_events.clear();

    XVWinApi::UniqueRegKey key;
    if (const LSTATUS status = OpenKeyForReading(parametersKey, L"Events", key); status != ERROR_SUCCESS)
        call.TraceNamed(L"%s Failed to open Events key. lResult=%d", status);
    for (DWORD index = 0; key; ++index) {
        STI_EVENT_INFO event{};
        DWORD length = ARRAYSIZE(event.szName);
        if (XVWinApi::g_pRegistryApi->EnumKey(key.get(), index, event.szName, &length) != ERROR_SUCCESS)
            break;
        LoadEventInfo(key.get(), event);
    }
    call.TraceNamed(L"%s Found %d events", static_cast<int>(m_events.size()));
}

void CRestStiHandler::LoadEventInfo(HKEY eventsKey, STI_EVENT_INFO& event)
{
    const CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::LoadEventInfo");
    XVWinApi::UniqueRegKey key;
    if (const LSTATUS status = OpenKeyForReading(eventsKey, event.szName, key); status != ERROR_SUCCESS) {
        call.TraceNamed(L"%s Failed to open Event %s key. lResult=%d", event.szName, status);
        return;
    }

    std::wstring text;
    if (QueryText(key.get(), L"GUID", text) != ERROR_SUCCESS)
        return;
    if (!XVUtils::CStringUtils::StringToGuid(text, event.guid)) {
        call.TraceAt(TraceLevel::kError, L"ERROR in INF/WIX file for Scan GUID, string parsed as %s", text);
        return;
    }
    m_events.push_back(event);
    call.TraceNamed(L"%s Event: %s: GUID: %s", event.szName, text);
}

// Waits out a page that is coming in, however long it takes: the device has not failed. E_SCAN_BUSY when the thread is
// told to end meanwhile.
HRESULT CRestStiHandler::AskDevice(const std::function<HRESULT()>& exchange) const
{
    HRESULT hr = S_OK;
    do
        hr = m_pRestScan->RunBetweenPages(exchange);
    while (hr == XVDeviceModel::E_SCAN_BUSY && Pause(kQueryPauseMs));
    return hr;
}

bool CRestStiHandler::UsbEventThreadInitAfterDeviceOpen()
{
    const CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::UsbEventThreadInitAfterDeviceOpen");
    m_bSubscribed = SUCCEEDED(AskDevice([this] {
        const HRESULT hr = m_pRestScan->OpenWalkupScanSession(&m_pWalkupScan);
        return FAILED(hr) ? hr : m_pWalkupScan->Subscribe(nullptr);
    }));
    call.Trace(L"WalkupScan subscribed = %s", m_bSubscribed ? L"TRUE" : L"FALSE");
    if (!m_bSubscribed)
        UsbEventThreadDeinitBeforeDeviceClose();
    return m_bSubscribed;
}

void CRestStiHandler::UsbEventThreadDeinitBeforeDeviceClose()
{
    const CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::UsbEventThreadDeinitBeforeDeviceClose");
    if (!m_pWalkupScan)
        return;
    if (std::exchange(m_bSubscribed, false) && !m_IsDeviceDisconnected)
        m_pRestScan->UnsubscribeAndCloseWalkupScanSession();
    else
        m_pRestScan->CloseWalkupScanSession();
    m_pWalkupScan = nullptr;
}

void CRestStiHandler::MapUsbInterruptToEventGuid(const BYTE*, DWORD, GUID* guid)
{
    const CHRESULT2 call(m_pLog, L"XVRestScan::CRestStiHandler::MapUsbInterruptToEventGuid");
    *guid = GUID_NULL;
    if (!m_pWalkupScan || !m_bSubscribed)
        return;

    bool received = false;
    const auto ask = [this, &received] {
        DWORD eventType = 0;
        return m_pWalkupScan->IsNewScanEventReceived(&received, &eventType);
    };
    int failures = 0;
    for (HRESULT hr = S_OK; FAILED(hr = AskDevice(ask));) {
        const bool goOn = Pause(kQueryPauseMs);
        call.TraceNamed(L"%s Failed to query event type (retry %d)  hr = 0x%08X", ++failures, hr);
        if (!goOn || failures == kQueryAttempts)
            return;
    }

    const CAutoCriticalSection lock(m_csEvents);
    if (!received || m_events.empty()) {
        call.Trace(L"Event received, but not a scan event, do nothing");
        return;
    }
    *guid = m_events.front().guid;
    call.TraceNamed(L"%s Setting Event to %s", m_events.front().szName);
}

} // namespace XVRestScan
