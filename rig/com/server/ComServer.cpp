#include "rig/com/server/ComServer.h"

#include "rig/com/ClassFactory.h"
#include "winapi/Module.h"

#include <olectl.h>

namespace {

using Rig::kServerClass;

bool SetClassValue(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(), size) == ERROR_SUCCESS;
}

} // namespace

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    *object = nullptr;
    if (classId != kServerClass.classId)
        return CLASS_E_CLASSNOTAVAILABLE;
    return XVWinApi::MakeComObject<Rig::CClassFactory>(kServerClass.create)->QueryInterface(iid, object);
}

// Nothing is gained by unloading a part of the rig.
STDAPI DllCanUnloadNow()
{
    return S_FALSE;
}

STDAPI DllRegisterServer()
{
    constexpr int kGuidTextSize = 39;
    wchar_t classId[kGuidTextSize];
    StringFromGUID2(kServerClass.classId, classId, kGuidTextSize);

    const std::wstring serverKey = std::wstring(L"CLSID\\") + classId + L"\\InprocServer32";
    const bool written = SetClassValue(serverKey, L"ThreadingModel", L"Both") &&
                         SetClassValue(serverKey, nullptr, XVWinApi::GetModulePath(XVWinApi::GetOwnModule())) &&
                         SetClassValue(std::wstring(kServerClass.progId) + L"\\CLSID", nullptr, classId);
    return written ? S_OK : SELFREG_E_CLASS;
}
