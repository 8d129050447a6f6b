#pragma once

// All that the image pipeline takes from Windows. The library also builds for other systems, where it is benchmarked
// and fuzzed.
#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
#endif
