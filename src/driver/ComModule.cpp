/*
 * Makes the DLL a COM server for the scanner class. Init stores the module handle that
 * registration later needs to find the DLL's path and resources, so it has to come first.
 * GetClassObject hands out a static class factory, which passes creation on to CScanner.
 * References to the factory and LockServer calls go into one atomic count, which IsLocked reads.
 * Registering and unregistering share UpdateRegistry, which runs the registry script before it
 * turns to the type library.
 */
#include "driver/ComModule.h"

#include "driver/Registrar.h"
#include "driver/Resource.h"
#include "driver/Scanner.h"
#include "winapi/Com.h"
#include "winapi/Module.h"
#include "winapi/Text.h"

#include <atomic>

using namespace XVWinApi;

namespace {

HINSTANCE g_instance = nullptr;
std::atomic<LONG> g_locks = 0;

// It has no state, so one object serves for as long as the DLL is loaded.
class CClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    // The reference is counted as a module lock, not in the object. COM gives the returned number
    // no meaning beyond diagnostics, so a constant will do.
    STDMETHODIMP_(ULONG) AddRef() override
    {
        CComModule::Lock();
        return 2;
    }

    STDMETHODIMP_(ULONG) Release() override
    {
        CComModule::Unlock();
        return 1;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        return CScanner::CreateInstance(outer, iid, object);
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            CComModule::Lock();
        else
            CComModule::Unlock();
        return S_OK;
    }
};

CClassFactory g_classFactory;

HRESULT LoadScript(std::wstring& script)
{
    const HRSRC resource = ::FindResourceW(g_instance, MAKEINTRESOURCEW(IDR_SCANNER), L"REGISTRY");
    const void* bytes = resource ? ::LockResource(::LoadResource(g_instance, resource)) : nullptr;
    if (!bytes)
        return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    // Resource data need not end in a 0, so its length comes from SizeofResource.
    script = Widen({static_cast<const char*>(bytes), ::SizeofResource(g_instance, resource)}, CP_UTF8);
    return S_OK;
}

HRESULT RegisterTypeLibrary(ITypeLib& library, std::wstring path)
{
    // For C:\Dir\Drv.dll the help folder is C:\Dir. Both strings are local copies because their
    // buffers are passed as mutable.
    std::wstring helpFolder = path.substr(0, path.rfind(L'\\'));
    return ::RegisterTypeLib(&library, path.data(), helpFolder.data());
}

HRESULT UnregisterTypeLibrary(ITypeLib& library)
{
    TLIBATTR* attributes = nullptr;
    if (const HRESULT hr = library.GetLibAttr(&attributes); FAILED(hr))
        return hr;
    // Copied out first, since ReleaseTLibAttr frees the structure that the pointer refers to.
    const TLIBATTR id = *attributes;
    library.ReleaseTLibAttr(attributes);
    return ::UnRegisterTypeLib(id.guid, id.wMajorVerNum, id.wMinorVerNum, id.lcid, id.syskind);
}

HRESULT UpdateRegistry(bool registering) noexcept
try {
    const std::wstring path = GetModulePath(g_instance);
    if (path.empty())
        return E_FAIL;
    // MAX_PATH, 260, counts the terminating 0, so 259 characters are the longest path accepted.
    if (path.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

    std::wstring script;
    if (const HRESULT hr = LoadScript(script); FAILED(hr))
        return hr;
    const CRegistrar registrar({{L"Module", path}, {L"Module_Raw", path}});
    if (const HRESULT hr = registering ? registrar.Register(script) : registrar.Unregister(script); FAILED(hr))
        return hr;

    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it, which matters when unregistering.
    if (const HRESULT hr = ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put()); FAILED(hr))
        return hr;
    return registering ? RegisterTypeLibrary(*library, path) : UnregisterTypeLibrary(*library);
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
}

} // namespace

void CComModule::Init(HINSTANCE instance)
{
    g_instance = instance;
}

void CComModule::Lock()
{
    ++g_locks;
}

void CComModule::Unlock()
{
    --g_locks;
}

bool CComModule::IsLocked()
{
    return g_locks != 0;
}

HRESULT CComModule::GetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // QueryInterface takes the caller's reference, so success also adds a module lock.
    return classId == CLSID_scanner ? g_classFactory.QueryInterface(iid, object) : CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer()
{
    return UpdateRegistry(true);
}

HRESULT CComModule::UnregisterServer()
{
    return UpdateRegistry(false);
}
