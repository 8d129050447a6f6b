#pragma once

#include <windows.h>

#include <string>

namespace XVXml {

// Every byte of a file. Raises std::bad_alloc for one that does not fit into memory.
HRESULT ReadWholeFile(const std::wstring& path, std::string& bytes);

} // namespace XVXml
