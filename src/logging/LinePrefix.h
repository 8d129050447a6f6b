#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace XVLogging {

// What stands before a line's text: the pieces that the options ask for, then the tags of the flags.
// The time of the module's previous line is in microseconds.
std::wstring ComposePrefix(DWORD options, DWORD flags, unsigned line, const std::wstring& processText,
                           int64_t lastLineTime);

} // namespace XVLogging
