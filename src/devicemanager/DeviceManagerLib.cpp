#include "devicemanager/DeviceManagerLib.h"

#include "devicemanager/DevNodeCache.h"
#include "devicemanager/DeviceManager.h"
#include "devicemanager/Exceptions.h"
#include "devicemanager/OwnedSet.h"
#include "winapi/CriticalSection.h"

XV_DEFINE_LOG_MODULE(DeviceManagerLib);
XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

namespace {

XVWinApi::CCriticalSection g_libraryLock; // Guards the three below.
std::uint32_t g_startCount = 0;
std::shared_ptr<CDevNodeCache> g_pDevNodeCache;
TOwnedSet<IDeviceManager> g_openManagers;

} // namespace

HRESULT InitDeviceManagerLib()
{
    XV_LOG_FUNCTION();
    try {
        const std::scoped_lock lock(g_libraryLock);
        if (!g_pDevNodeCache)
            g_pDevNodeCache = std::make_shared<CDevNodeCache>();
        ++g_startCount;
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT TermDeviceManagerLib()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_libraryLock);
    XV_RETURN_IF(g_startCount == 0, E_DM_NOTINITIALIZED);
    if (--g_startCount == 0) {
        g_openManagers.Clear();
        g_pDevNodeCache.reset();
    }
    return S_OK;
}

HRESULT OpenDeviceManager(IDeviceManager** manager)
{
    XV_LOG_FUNCTION();
    try {
        const std::scoped_lock lock(g_libraryLock);
        XV_RETURN_IF(g_startCount == 0, E_DM_NOTINITIALIZED);
        XV_RETURN_IF(!manager, E_DM_INVALIDARG);
        *manager = g_openManagers.Add(std::make_unique<CDeviceManager>());
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CloseDeviceManager(IDeviceManager* manager)
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_libraryLock);
    XV_RETURN_IF(g_startCount == 0, E_DM_NOTINITIALIZED);
    XV_RETURN(g_openManagers.Delete(manager));
}

std::shared_ptr<CDevNodeCache> GetDevNodeCache()
{
    const std::scoped_lock lock(g_libraryLock);
    return g_pDevNodeCache;
}

} // namespace XVDeviceManager
