// The driver core: finding the device, opening and closing sessions on it, and locking it.

#include "devicemodel/common/Results.h"
#include "driver/RegistryAccess.h"
#include "driver/VorelRest.h"
#include "utils/CommonErrors.h"
#include "utils/SxSConfig.h"
#include "winapi/RegistryApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/SetupApi.h"

#include <devguid.h>

#include <algorithm>

using namespace XVDeviceModel;
using namespace XVWinApi;

namespace {

constexpr wchar_t kFriendlyNameValue[] = L"FriendlyName";
constexpr wchar_t kCreateFileNameValue[] = L"CreateFileName";
constexpr wchar_t kDeviceDataKey[] = L"DeviceData";
constexpr wchar_t kProductFolderValue[] = L"ProductFolder";

// Held through the whole of an open or a close, so that nobody joins a session that is half set up or half torn down.
CCriticalSection2 g_csOpenAndClose;

UniqueRegKey OpenImagingClassKey(REGSAM access)
{
    return UniqueRegKey(g_pSetupApi->OpenClassRegKey(&GUID_DEVCLASS_IMAGE, access));
}

std::wstring SystemMessage(LSTATUS status)
{
    wchar_t text[MAX_PATH] = {};
    ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(status), 0,
                     text, ARRAYSIZE(text), nullptr);
    return text;
}

DWORD ErrorCodeOfFailedInit(HRESULT hr)
{
    if (hr == Error_Cancelled)
        return TERR_CANCEL_PRESSED;
    return hr == E_SM_DEVICENOTFOUND || hr == E_SM_DEVICENOTINSTALLED ? TERR_SCANNER_NOT_FOUND : TERR_UNKNOWN;
}

} // namespace

STDMETHODIMP CVorelRestScanner::OpenScannerSession(LPWSTR pszDevName, DWORD dwDevIOType, DWORD* phSession,
                                                   DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::OpenScannerSession", 0, pdwErrorCode);
    call.Trace(L"VorelREST now only accepts the STI index OR a symbolic link for pwszDeviceId.  pwszDeviceId=%s",
               pszDevName ? pszDevName : L"(null)");
    if (!phSession)
        return call = E_POINTER;

    return Checked(call, [&] {
        *phSession = 0;
        const std::wstring deviceId = pszDevName ? pszDevName : L"";
        std::wstring index = deviceId;
        if (IsValidStiIndex(call, deviceId))
            call.Trace(L"Index is valid, using %s as STI index", index);
        else if (deviceId.empty() || !FindMatchingIndex(deviceId, index)) {
            call.Trace(
                L"Invalid Device ID specfied. Must be either STI index OR a symbolic link (e.g. \\\\.\\usbscan0)");
            return call.Fail(TERR_INVALID_PARAMETER);
        }
        return JoinSession(call, index, dwDevIOType, *phSession);
    });
}

HRESULT CVorelRestScanner::JoinSession(CHRESULT2& call, const std::wstring& index, DWORD devIOType, DWORD& handle)
{
    const CAutoCriticalSection opening(g_csOpenAndClose);
    LONG opens = 0;
    const Session::Ptr session = Session::OpenSession(m_pLog, index, &opens);
    ScopeExit closeAgain([&] {
        DWORD ignored = TERR_NONE;
        CloseScannerSession(session->Handle(), &ignored);
    });
    SessionState& state = session->m_State;
    state.openers.push_back(this);
    call.Trace(L"CScannerSession::OpenSession says %d sessions open", opens);
    call.Trace(L"Session ID is 0x%lx Device Index is %s", session->Handle(), index);

    if (opens == 1)
        state.dwDevIOType = devIOType;
    if (state.setUpBy)
        call.Trace(L"Note: A session is already open, no need to InitForRestScan");
    else if (const HRESULT hr = SetUpDevice(call, index, state); hr != S_OK)
        return hr;

    closeAgain.Dismiss();
    handle = session->Handle();
    return S_OK;
}

HRESULT CVorelRestScanner::SetUpDevice(CHRESULT2& call, const std::wstring& index, SessionState& state)
{
    const CAutoCriticalSection turn(m_csCalls);
    if (FAILED(ReadDeviceKey(call, index)))
        return call.Fail(TERR_INVALID_PARAMETER);

    if (const HRESULT hr = InitScanSession(); hr != S_OK) {
        call.Trace(L"ERROR: RestScan->Init failed to init device model - returning error");
        *call.ErrorCode() = ErrorCodeOfFailedInit(hr);
        return hr;
    }
    state.setUpBy = this;
    call.TraceNamed(L"%s: Finished hr=0x%08X", S_OK);
    return S_OK;
}

HRESULT CVorelRestScanner::ReadDeviceKey(const CHRESULT2& call, const std::wstring& index)
{
    const UniqueRegKey classKey = OpenImagingClassKey(KEY_READ);
    if (!classKey) {
        call.Trace(L"Can't open class reg key - returning error");
        return E_FAIL;
    }
    UniqueRegKey deviceKey;
    if (const LSTATUS status = OpenKeyForReading(classKey.get(), index.c_str(), deviceKey); status != ERROR_SUCCESS) {
        call.Trace(L"Error '%s' opening registry key at GUID_DEVCLASS_IMAGE under index '%s'", SystemMessage(status),
                   index);
        return E_FAIL;
    }
    const HRESULT hr = InitForRestScan(deviceKey.get());
    if (FAILED(hr))
        call.Trace(L"InitForRestScan failed - returning error");
    return hr;
}

// A failure undoes exactly what was done: the still-image handler may be using the same scan session.
HRESULT CVorelRestScanner::InitScanSession()
{
    if (!m_pRestScan)
        return S_OK;
    HRESULT hr = m_pRestScan->Init();
    if (FAILED(hr))
        return hr;

    ScopeExit undo([this] { m_pRestScan->Deinit(); });
    hr = m_pRestScan->OpenWalkupScanSession();
    if (hr == S_OK)
        undo.Dismiss();
    return hr;
}

bool CVorelRestScanner::IsValidStiIndex(const CHRESULT2& call, const std::wstring& deviceId)
{
    // The registry would open the class key itself for no name, and some other key for a path.
    if (deviceId.empty() || deviceId.find(L'\\') != std::wstring::npos)
        return false;

    const UniqueRegKey classKey = OpenImagingClassKey(KEY_READ);
    if (!classKey) {
        call.Trace(L"Can't open class reg key - returning error");
        return false;
    }
    UniqueRegKey deviceKey;
    return OpenKeyForReading(classKey.get(), deviceId.c_str(), deviceKey) == ERROR_SUCCESS;
}

bool CVorelRestScanner::FindMatchingIndex(const std::wstring& deviceId, std::wstring& index) const
{
    const CHRESULT2 call(m_pLog, L"CVorelRestScanner::FindMatchingIndex");
    const UniqueRegKey classKey = OpenImagingClassKey(KEY_ENUMERATE_SUB_KEYS);
    if (!classKey) {
        call.Trace(L"Error: unable to open imaging key");
        return false;
    }

    // Indexes have four digits. Without the bound, a key that fails every enumeration would never end the search.
    constexpr DWORD kMostDevices = 10000;
    for (DWORD number = 0; number < kMostDevices; ++number) {
        wchar_t name[MAX_PATH] = {};
        DWORD length = ARRAYSIZE(name);
        const LSTATUS status = g_pRegistryApi->EnumKey(classKey.get(), number, name, &length);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        UniqueRegKey deviceKey;
        if (status != ERROR_SUCCESS || OpenKeyForReading(classKey.get(), name, deviceKey) != ERROR_SUCCESS)
            continue;

        std::wstring path;
        if (QueryText(deviceKey.get(), kCreateFileNameValue, path) != ERROR_SUCCESS) {
            call.Trace(L"Failed query of CreateFileName for index %s", name);
            continue;
        }
        call.Trace(L"Index %s, CFN %s, registry CFN %s", name, deviceId, path);
        if (path == deviceId) {
            call.Trace(L"Match CreateFileName value at index %s", name);
            index = name;
            return true;
        }
    }
    call.Trace(L"Error: no index found with suffix of DeviceId='%s'", deviceId);
    return false;
}

HRESULT CVorelRestScanner::GatherDeviceParameters(HKEY deviceKey)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GatherDeviceParameters");
    const auto read = [&call](HKEY key, const wchar_t* name, std::wstring& value, const wchar_t* failureLine) {
        const LSTATUS status = QueryText(key, name, value);
        if (status == ERROR_SUCCESS)
            call.TraceNamed(L"%s %s: %s", name, value);
        else
            call.TraceNamed(failureLine, name, status);
        return status == ERROR_SUCCESS;
    };

    if (!read(deviceKey, kFriendlyNameValue, m_wstrFriendlyName, L"%s Error: Failed to read %s. lResult=%d"))
        return call = E_FAIL;
    call.TraceNamed(L"%s CHECKING FriendlyName=%s", m_wstrFriendlyName);
    read(deviceKey, kCreateFileNameValue, m_wstrCreateFileName, L"%s Note: Failed to read %s but ok. lResult=%d");

    UniqueRegKey dataKey;
    if (const LSTATUS status = OpenKeyForReading(deviceKey, kDeviceDataKey, dataKey); status != ERROR_SUCCESS)
        call.TraceNamed(L"%s Failed to open %s key. lResult=%d", kDeviceDataKey, status);
    else if (!read(dataKey.get(), kProductFolderValue, m_wstrProductFolder, L"%s Failed to read %s. lResult=%d"))
        call = E_FAIL;
    call.TraceNamed(L"%s: Finished hr=0x%08X", static_cast<HRESULT>(call));
    return call;
}

HRESULT CVorelRestScanner::InitForRestScan(HKEY deviceKey)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::InitForRestScan");
    if (const HRESULT hr = GatherDeviceParameters(deviceKey); FAILED(hr)) {
        call.TraceNamed(L"%s Error gather device params");
        return call = hr;
    }
    call.TraceNamed(L"%s CHECKING FriendlyName=%s", m_wstrFriendlyName);
    XVUtils::CSxSConfig::SetSxSProductFolder(m_wstrProductFolder);
    call.TraceNamed(L"%s DataFolder: %s", XVUtils::CSxSConfig::GetDataFolder());
    if (!m_pRestScan)
        return call;

    const HRESULT hr = m_pRestScan->SetFriendlyName(m_wstrFriendlyName);
    if (FAILED(hr))
        call.TraceNamed(L"%s: SetFriendlyName failed with 0x%08X on friendly name %s", hr, m_wstrFriendlyName);
    else
        call.TraceNamed(L"%s friendly name was set");
    return call = hr;
}

STDMETHODIMP CVorelRestScanner::CloseScannerSession(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::CloseScannerSession", hSession, pdwErrorCode);
    const CAutoCriticalSection closing(g_csOpenAndClose);
    return InSession(call, [&](const Session::Ptr& session) {
        call.TraceNamed(L"%s Closing session");
        LeaveSession(call, session);
        call.TraceNamed(L"%s Finished");
        return S_OK;
    });
}

void CVorelRestScanner::LeaveSession(const CHRESULT2& call, const Session::Ptr& session)
{
    LONG remaining = 0;
    Session::CloseSession(session, &remaining);

    // A handle may be closed through another object than the one that opened it.
    SessionState& state = session->m_State;
    if (std::ssize(state.openers) > remaining) {
        const auto own = std::ranges::find(state.openers, this);
        state.openers.erase(own == state.openers.end() ? state.openers.begin() : own);
    }
    if (remaining > 0)
        return;
    if (state.setUpBy)
        state.setUpBy->TearDownDevice(call, state);
    call.TraceNamed(L"%s Deleting session");
}

void CVorelRestScanner::TearDownDevice(const CHRESULT2& call, SessionState& state)
{
    const CAutoCriticalSection turn(m_csCalls);
    state.setUpBy = nullptr;
    // The job is not released first: Deinit ends it on the device.
    m_pScanJob = nullptr;
    ForgetPage();
    if (!m_pRestScan)
        return;
    call.TraceNamed(L"%s DeInitting RestScan");
    m_pRestScan->CloseWalkupScanSession();
    m_pRestScan->Deinit();
}

void CVorelRestScanner::CloseOwnSessions()
{
    const CAutoCriticalSection closing(g_csOpenAndClose);
    const auto openedHere = [this](const Session& session) {
        return std::ranges::count(session.m_State.openers, this) > 0;
    };
    while (const Session::Ptr session = Session::FindSession(openedHere)) {
        DWORD ignored = TERR_NONE;
        CloseScannerSession(session->Handle(), &ignored);
    }

    // A session that other objects keep open is set up anew by its next open.
    const auto setUpHere = [this](const Session& session) { return session.m_State.setUpBy == this; };
    while (const Session::Ptr session = Session::FindSession(setUpHere)) {
        CHRESULT2 call(m_pLog, L"CVorelRestScanner::CloseOwnSessions", session->Handle());
        call.Run([&] {
            TearDownDevice(call, session->m_State);
            return S_OK;
        });
    }
}

STDMETHODIMP CVorelRestScanner::LockScanner(DWORD hSession, WORD wLockType, DWORD dwTimeout, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::LockScanner", hSession, pdwErrorCode);
    return InSession(call, [&](const Session::Ptr& session) {
        if (!session->m_Lock.Lock(wLockType, dwTimeout)) {
            call.TraceNamed(L"%s Can't lock scanner");
            return call.Fail(TERR_SCANNER_LOCK_FAILED);
        }
        // Closed during the wait. The record's end gives the lock back.
        if (Session::FindSessionByHandle(hSession) != session)
            return call.Fail(TERR_INVALID_SESSION);
        if (session->m_State.dwDevIOType != T_DEVICE_IO_USB && m_pRestScan)
            m_pRestScan->Lock();
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::UnlockScanner(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::UnlockScanner", hSession, pdwErrorCode);
    return InSession(call, [&](const Session::Ptr& session) {
        if (session->m_Lock.Unlock() == 0) {
            call.TraceNamed(L"%s Can't unlock scanner");
            return call.Fail(TERR_SCANNER_NOT_LOCKED);
        }
        if (session->m_State.dwDevIOType != T_DEVICE_IO_USB && m_pRestScan)
            m_pRestScan->Unlock();
        return S_OK;
    });
}
