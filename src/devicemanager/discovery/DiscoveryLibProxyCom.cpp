#include "devicemanager/discovery/DiscoveryLib.h"
#include "devicemanager/discovery/DiscoveryServerProxyCom.h"
#include "logging/Log.h"
#include "utils/ServerClass.h"
#include "utils/SxSConfig.h"

#include <map>
#include <memory>

XV_DEFINE_LOG_MODULE(DiscoveryLibProxy);
XV_LOG_SOURCE_FILE(DiscoveryLibProxy);

namespace XVDiscovery {
namespace {

using XVDiscoveryProxyCom::CSharedDiscoveryObj;
using XVWinApi::ComPtr;
using Servers = std::map<IDiscoveryServer*, std::unique_ptr<IDiscoveryServer>>;

// Never held across a call into COM: that call may need the thread of another apartment, which may be waiting here. So
// whatever leaves the state is moved to a local that outlives the lock.
XVWinApi::CCriticalSection g_lock;
unsigned g_DiscoveryLibProxyInitCount = 0;
CSharedDiscoveryObj g_discoveryObj;
Servers g_servers;

bool IsStarted()
{
    const std::scoped_lock lock(g_lock);
    return g_DiscoveryLibProxyInitCount != 0;
}

HRESULT CreateDiscoveryObj(ComPtr<IDiscoveryObj>& object)
{
    CLSID classId{};
    ComPtr<IUnknown> unknown;
    XV_RETURN_IF_FAILED(XVUtils::FindServerClass(XVUtils::CSxSConfig::GetDiscoveryObj(), CLSID_DiscoveryObj, classId));
    XV_RETURN_IF_FAILED(
        XVWinApi::g_pComApi->CoCreateInstance(classId, nullptr, CLSCTX_ALL, __uuidof(IUnknown), unknown.put_void()));
    XV_RETURN_IF_FAILED(::OleRun(unknown.get()));
    return unknown->QueryInterface(__uuidof(IDiscoveryObj), object.put_void());
}

HRESULT CreateEntry(CSharedDiscoveryObj::Entry& entry)
try {
    ComPtr<IDiscoveryObj> object;
    XV_FAIL_IF_FAILED(CreateDiscoveryObj(object),
                      L"DiscoveryLibProxyCom - Failed to create discovery interface instance");
    const auto created = std::make_shared<XVWinApi::TGlobalInterface<IDiscoveryObj>>();
    XV_FAIL_IF_FAILED(created->Register(object.get()),
                      L"DiscoveryLibProxyCom - Failed to register discovery interface");
    entry = created;
    return S_OK;
}
XV_CATCH_RETURN(E_FAIL)

} // namespace

DiscoveryCode InitDiscoveryLib()
{
    XV_LOG_FUNCTION();
    CSharedDiscoveryObj::Entry entry;
    const HRESULT hr = CreateEntry(entry);
    XV_LOG_INFO(0, L"DiscoveryLibProxyCom - InitDiscoveryLib hr=0x%08X", hr);
    if (FAILED(hr))
        return DiscoveryCode_Fail;

    const std::scoped_lock lock(g_lock);
    g_discoveryObj.Swap(entry);
    ++g_DiscoveryLibProxyInitCount;
    return DiscoveryCode_Success;
}

DiscoveryCode TermDiscoveryLib()
{
    XV_LOG_FUNCTION();
    CSharedDiscoveryObj::Entry entry;
    Servers servers; // These go before the entry is revoked.
    const std::scoped_lock lock(g_lock);
    if (g_DiscoveryLibProxyInitCount == 0) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - g_DiscoveryLibProxyInitCount <= 0");
        return DiscoveryCode_NotInitialized;
    }
    if (--g_DiscoveryLibProxyInitCount == 0) {
        g_servers.swap(servers);
        g_discoveryObj.Swap(entry);
    }
    return DiscoveryCode_Success;
}

DiscoveryCode CreateDiscoveryServer(IDiscoveryServer** server)
{
    XV_LOG_FUNCTION();
    if (!IsStarted()) {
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
        const std::scoped_lock lock(g_lock);
        g_servers[created] = std::move(proxy);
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
    if (!IsStarted()) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - DestroyDiscoveryServer - g_DiscoveryLibProxyInitCount <= 0");
        return DiscoveryCode_NotInitialized;
    }
    Servers::node_type destroyed;
    const std::scoped_lock lock(g_lock);
    destroyed = g_servers.extract(server);
    return destroyed ? DiscoveryCode_Success : DiscoveryCode_InvalidArg;
}

} // namespace XVDiscovery
