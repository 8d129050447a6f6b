#include "rig/com/Registration.h"

#include "winapi/Handles.h"
#include "winapi/Operation.h"

#include <system_error>

namespace Rig {

void RegisterComServer(const std::wstring& dllName)
{
    const XVWinApi::TUniqueResource<HMODULE, ::FreeLibrary> server(LoadLibraryW(dllName.c_str()));
    const FARPROC entry = server ? GetProcAddress(server.get(), "DllRegisterServer") : nullptr;
    const HRESULT hr = entry ? XVWinApi::FunctionCast<HRESULT(WINAPI*)()>(entry)() : HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(hr))
        throw std::system_error(hr, std::system_category(), "cannot register a COM server of the rig");
}

} // namespace Rig
