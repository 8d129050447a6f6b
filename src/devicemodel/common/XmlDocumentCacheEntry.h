#pragma once

#include <windows.h>

#include <string>

namespace XVDeviceModel {

// One resource that is registered with the document cache.
struct CXmlDocumentCacheEntry {
    std::wstring ResourceType;
    std::wstring ResourceURI;
    std::wstring Revision;
    DWORD Volatile = 0;

    // Of the last text that parsed.
    SYSTEMTIME Updated{};
    SYSTEMTIME Expires{};
    std::wstring ETag;
};

} // namespace XVDeviceModel
