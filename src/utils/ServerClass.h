#pragma once

#include <windows.h>

#include <string>

namespace XVUtils {

// An outside COM server's class by its configured name: a class id in braces, a ProgID, or empty for the default.
HRESULT FindServerClass(const std::wstring& name, const CLSID& defaultClass, CLSID& classId);

} // namespace XVUtils
