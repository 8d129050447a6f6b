#include "driver/ComModule.h"

#include <olectl.h>

// Nothing is left to do at process detach: the class factory is static, and each thread is ended by the release of the
// object that started it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        CComModule::Init(instance);
        ::DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return CComModule::IsLocked() ? S_FALSE : S_OK;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return CComModule::GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    return CComModule::RegisterServer();
}

STDAPI DllUnregisterServer()
{
    return CComModule::UnregisterServer();
}
