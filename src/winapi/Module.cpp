#include "winapi/Module.h"

namespace XVWinApi {

std::wstring GetModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    return {path, length < MAX_PATH ? length : 0};
}

std::wstring GetModuleName(HMODULE module)
{
    const std::wstring path = GetModulePath(module);
    return path.substr(path.rfind(L'\\') + 1);
}

std::wstring GetModuleStem(HMODULE module)
{
    const std::wstring name = GetModuleName(module);
    return name.substr(0, name.rfind(L'.'));
}

HMODULE GetOwnModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&GetOwnModule), &module);
    return module;
}

} // namespace XVWinApi
