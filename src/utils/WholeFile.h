#pragma once

#include <windows.h>

#include <string>

namespace XVUtils {

// Every byte of a file, which others may have open. Raises std::bad_alloc for one that does not fit into memory.
HRESULT ReadWholeFile(const std::wstring& path, std::string& bytes);

} // namespace XVUtils
