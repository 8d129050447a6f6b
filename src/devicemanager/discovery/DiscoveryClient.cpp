#include "devicemanager/discovery/DiscoveryClient.h"

#include "devicemanager/Results.h"
#include "logging/Log.h"
#include "utils/CommonErrors.h"
#include "winapi/ScopeExit.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {
namespace {

using namespace XVDiscovery;

HRESULT Check(const wchar_t* operation, DiscoveryCode code)
{
    XV_FAIL_IF(code != DiscoveryCode_Success, MapDiscoveryCode(code), L"%s failed, err=%d", operation, code);
    return S_OK;
}

} // namespace

HRESULT MapDiscoveryCode(DiscoveryCode code)
{
    switch (code) {
    case DiscoveryCode_Fail:
        return E_DM_FAIL;
    case DiscoveryCode_SearchFailed:
    case DiscoveryCode_NetworkFailed:
        return E_DM_DISCOVERYFAILED;
    case DiscoveryCode_Aborted:
        return Error_Cancelled;
    case DiscoveryCode_OutOfMemory:
        return E_DM_OUTOFMEMORY;
    case DiscoveryCode_InvalidArg:
        return E_DM_INVALIDARG;
    case DiscoveryCode_NoInterface:
        return E_DM_NOINTERFACE;
    case DiscoveryCode_Timeout:
        return E_DM_TIMEOUT;
    default:
        return E_DM_NOTINITIALIZED;
    }
}

HRESULT CDiscoveryClient::SearchForDevices(const CSearchFunction& search)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF_FAILED(Check(L"InitDiscoveryLib", InitDiscoveryLib()));
    const XVWinApi::ScopeExit stop([] { Check(L"TermDiscoveryLib", TermDiscoveryLib()); });

    IDiscoveryServer* server = nullptr;
    XV_RETURN_IF_FAILED(Check(L"CreateDiscoveryServer", CreateDiscoveryServer(&server)));
    const XVWinApi::ScopeExit destroy([&] { Check(L"DestroyDiscoveryServer", DestroyDiscoveryServer(server)); });

    XV_RETURN_IF_FAILED(Check(L"IDiscoveryServer::RegisterClient", server->RegisterClient(this)));
    const XVWinApi::ScopeExit unregister(
        [&] { Check(L"IDiscoveryServer::UnregisterClient", server->UnregisterClient(this)); });

    XV_RETURN(search(server));
}

} // namespace XVDeviceManager
