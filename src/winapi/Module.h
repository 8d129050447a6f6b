#pragma once

#include <windows.h>

#include <string>

namespace XVWinApi {

// The full path of a module, of the host's executable for null; empty on failure.
std::wstring GetModulePath(HMODULE module);

// Its file name, with and without the extension.
std::wstring GetModuleName(HMODULE module);
std::wstring GetModuleStem(HMODULE module);

// The DLL or program that this code is linked into.
HMODULE GetOwnModule();

} // namespace XVWinApi
