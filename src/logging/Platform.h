#pragma once

#include "winapi/Handles.h"

#include <cstdint>
#include <string>

namespace XVLogging {

// Logging keeps its handles clear of the wrapper objects, so that it works whatever stands behind them.
using PlainHandle = XVWinApi::TUniqueResource<HANDLE, ::CloseHandle>;
using PlainKey = XVWinApi::TUniqueResource<HKEY, ::RegCloseKey>;

PlainKey OpenForReading(HKEY parent, const wchar_t* name);

// Each leaves the output as it was when the value is absent or of another type.
bool ReadValue(HKEY key, const wchar_t* name, DWORD& value);
bool ReadValue(HKEY key, const wchar_t* name, std::wstring& value);

// The performance counter.
int64_t NowMicroseconds();

} // namespace XVLogging
