#pragma once

#include "devicemodel/common/XmlDocument.h"

#include <windows.h>

#include <memory>
#include <string>

namespace XVDeviceModel {

// One resource that is registered with the document cache.
struct CXmlDocumentCacheEntry {
    std::unique_ptr<CXmlDocumentCacheEntry> clone() const { return std::make_unique<CXmlDocumentCacheEntry>(*this); }
    static std::unique_ptr<CXmlDocumentCacheEntry> create() { return std::make_unique<CXmlDocumentCacheEntry>(); }

    std::wstring ResourceType;
    std::wstring ResourceURI;
    std::wstring Revision;
    DWORD Volatile = 0;

    // Of the last text that parsed. The cache leaves Document empty: every reader gets a tree of its own.
    SYSTEMTIME Updated{};
    SYSTEMTIME Expires{};
    XVUtils::DisposablePtr<IXmlDocument> Document;
    std::wstring ETag;
};

} // namespace XVDeviceModel
