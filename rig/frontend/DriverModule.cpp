/*
 * Loads the driver DLL that lies beside this program, hands it to the simulated computer, and
 * makes sure that COM finds this very copy. The constructor registers it only if the class's
 * InprocServer32 value does not name that path, and a named mutex makes processes take turns at
 * the check and the write.
 */
#include "rig/frontend/DriverModule.h"

#include "rig/computer/Computer.h"
#include "rig/frontend/FrontEnd.h"
#include "winapi/ScopeExit.h"

namespace Rig {

namespace {

bool IsRegistered(const std::filesystem::path& dll)
{
    const std::wstring key = L"CLSID\\" + GuidText(CLSID_scanner) + L"\\InprocServer32";
    wchar_t server[MAX_PATH] = {};
    DWORD size = sizeof(server);
    // A missing key, a value of another type or a path too long for the buffer fails the call, and
    // so counts as not registered.
    return RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, server, &size) ==
               ERROR_SUCCESS &&
           dll == server;
}

} // namespace

CDriverModule::CDriverModule() : m_module(CComputer::Serve(LoadLibraryW(Path().c_str())))
{
    if (!m_module)
        throw std::runtime_error("the driver cannot be loaded: Windows error " + std::to_string(GetLastError()));

    // Registering removes the class before it writes it, and would take it from under a process that is scanning.
    const XVWinApi::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, L"QZScanVRDrv registration"));
    WaitForSingleObject(mutex.get(), INFINITE);
    // Declared after the handle, so the mutex is released before it is closed, also when
    // registration throws.
    const XVWinApi::ScopeExit release([&] { ReleaseMutex(mutex.get()); });
    if (IsRegistered(Path()))
        return;
    if (const HRESULT result = CallExport("DllRegisterServer"); FAILED(result))
        throw CDriverFailure("DllRegisterServer", result, TERR_NONE);
}

CDriverModule::~CDriverModule()
{
    // A delay of 0 asks COM to unload at once. The hold of m_module goes only after this body.
    CoFreeUnusedLibrariesEx(0, 0);
}

std::filesystem::path CDriverModule::Path()
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, std::size(program));
    return std::filesystem::path(program).replace_filename(L"QZScanVRDrv.dll");
}

HRESULT CDriverModule::CallExport(const char* name) const
{
    void* const function = reinterpret_cast<void*>(GetProcAddress(m_module.get(), name));
    return function ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(function)() : HRESULT_FROM_WIN32(GetLastError());
}

} // namespace Rig
