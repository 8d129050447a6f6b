#include "devicemanager/discovery/DiscoveryLib.h"
#include "devicemanager/discovery/DiscoveryServerProxyCom.h"
#include "logging/Log.h"
#include "utils/SxSConfig.h"

#include <map>
#include <memory>

XV_DEFINE_LOG_MODULE(DiscoveryLibProxy);
XV_LOG_SOURCE_FILE(DiscoveryLibProxy);

namespace XVDiscovery {
namespace {

using XVWinApi::ComPtr;

XVWinApi::CCriticalSection g_lock;
unsigned g_DiscoveryLibProxyInitCount = 0;
XVDiscoveryProxyCom::CSharedDiscoveryObj g_discoveryObj;
std::map<IDiscoveryServer*, std::unique_ptr<IDiscoveryServer>> g_servers;

HRESULT GetConfiguredClassId(CLSID& classId)
{
    const std::wstring& name = XVUtils::CSxSConfig::GetDiscoveryObj();
    if (name.empty()) {
        classId = CLSID_DiscoveryObj;
        return S_OK;
    }
    return name.front() == L'{' ? ::CLSIDFromString(name.c_str(), &classId) : ::CLSIDFromProgID(name.c_str(), &classId);
}

HRESULT CreateDiscoveryObj(ComPtr<IDiscoveryObj>& object)
try {
    CLSID classId{};
    ComPtr<IUnknown> unknown;
    XV_RETURN_IF_FAILED(GetConfiguredClassId(classId));
    XV_RETURN_IF_FAILED(
        XVWinApi::g_pComApi->CoCreateInstance(classId, nullptr, CLSCTX_ALL, __uuidof(IUnknown), unknown.put_void()));
    XV_RETURN_IF_FAILED(::OleRun(unknown.get()));
    return unknown->QueryInterface(__uuidof(IDiscoveryObj), object.put_void());
}
XV_CATCH_RETURN(E_FAIL)

HRESULT ReplaceDiscoveryObj()
{
    ComPtr<IDiscoveryObj> object;
    XV_FAIL_IF_FAILED(CreateDiscoveryObj(object),
                      L"DiscoveryLibProxyCom - Failed to create discovery interface instance");
    XV_FAIL_IF_FAILED(g_discoveryObj.Register(object.get()),
                      L"DiscoveryLibProxyCom - Failed to register discovery interface");
    return S_OK;
}

} // namespace

DiscoveryCode InitDiscoveryLib()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_lock);
    const HRESULT hr = ReplaceDiscoveryObj();
    XV_LOG_INFO(0, L"DiscoveryLibProxyCom - InitDiscoveryLib hr=0x%08X", hr);
    if (FAILED(hr))
        return DiscoveryCode_Fail;
    ++g_DiscoveryLibProxyInitCount;
    return DiscoveryCode_Success;
}

DiscoveryCode TermDiscoveryLib()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_lock);
    if (g_DiscoveryLibProxyInitCount == 0) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - g_DiscoveryLibProxyInitCount <= 0");
        return DiscoveryCode_NotInitialized;
    }
    if (--g_DiscoveryLibProxyInitCount == 0) {
        g_servers.clear();
        g_discoveryObj.Revoke();
    }
    return DiscoveryCode_Success;
}

DiscoveryCode CreateDiscoveryServer(IDiscoveryServer** server)
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_lock);
    if (g_DiscoveryLibProxyInitCount == 0) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - CreateDiscoveryServer - g_DiscoveryLibProxyInitCount <= 0");
        return DiscoveryCode_NotInitialized;
    }
    if (!server) {
        XV_LOG_ERROR(L"DiscoveryLibCom - ppDiscoveryServer null");
        return DiscoveryCode_InvalidArg;
    }
    try {
        auto proxy = std::make_unique<XVDiscoveryProxyCom::CDiscoveryServerProxyCom>(g_discoveryObj);
        IDiscoveryServer* const created = proxy.get();
        g_servers.emplace(created, std::move(proxy));
        *server = created;
        return DiscoveryCode_Success;
    } catch (...) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - exception in CreateDiscoveryServer");
        return DiscoveryCode_OutOfMemory;
    }
}

DiscoveryCode DestroyDiscoveryServer(IDiscoveryServer* server)
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_lock);
    if (g_DiscoveryLibProxyInitCount == 0) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - DestroyDiscoveryServer - g_DiscoveryLibProxyInitCount <= 0");
        return DiscoveryCode_NotInitialized;
    }
    // Disconnecting calls the server, which can let other calls in, so the proxy leaves the map before it dies.
    return g_servers.extract(server) ? DiscoveryCode_Success : DiscoveryCode_InvalidArg;
}

} // namespace XVDiscovery
