#pragma once

#include <windows.h>

#include <string>

namespace XVUtils {

// Every byte of a file, which others may have open. Raises std::bad_alloc for one that does not fit into memory.
HRESULT ReadWholeFile(const std::wstring& path, std::string& bytes);

// The same for a caller to whom a file that cannot be read is as good as an empty one.
std::string ReadWholeFileOrEmpty(const std::wstring& path);

} // namespace XVUtils
