/*
 * Gives the device model tests a fixture in which everything above the HTTP client is real.
 * Documents are parsed by the factory, texts are kept by the file cache, and the document cache
 * joins the two, while answers come from the scripted client. A unique model name gives each
 * fixture its own folder on disk, which is deleted at the end.
 */
#pragma once

#include "devicemodel/common/XmlDocumentCache.h"
#include "devicemodel/common/XmlFileCache.h"
#include "devicemodel/scan/documents/ScanXmlDocumentFactoryAggregator.h"
#include "tests/devicemodel/SampleDocuments.h"
#include "tests/devicemodel/ScriptedClient.h"
#include "tests/support/Sandbox.h"
#include "utils/FileUtils.h"
#include "utils/PathUtils.h"
#include "winapi/Com.h"

#include <gtest/gtest.h>

namespace TestSupport {

using DocumentPtr = XVUtils::DisposablePtr<XVDeviceModel::IXmlDocument>;

// The real factories and caches of a service over a scripted HTTP client, with a cache folder of their own.
class CDocumentStack : public testing::Test {
protected:
    CDocumentStack()
    {
        EXPECT_EQ(factory->Initialize(), S_OK);
        EXPECT_EQ(fileCache->Initialize(model, L"SN1", client->connection.get(), client.get()), S_OK);
    }
    ~CDocumentStack() override { XVUtils::CFileUtils::DeleteDirectory(modelFolder, true); }

    // A failed parse is recorded, but the test goes on with an empty pointer, so a caller that
    // uses the document should check it first.
    DocumentPtr Parse(const std::wstring& resourceType, const std::string& text) const
    {
        DocumentPtr document;
        EXPECT_EQ(factory->DeserializeFromText(resourceType, text, document.put()), S_OK) << text;
        return document;
    }

    // The members are built in this order and destroyed in reverse: COM is ready before the first
    // factory exists and remains until the last object is gone, and the cache goes before the
    // parts it was given.
    const XVWinApi::CComApartment apartment{COINIT_MULTITHREADED};
    const std::wstring model = UniqueName(L"Model");
    const std::wstring modelFolder = XVUtils::CPathUtils::Combine(XVUtils::CPathUtils::GetCorvaxDataDirectory(), model);
    const std::wstring cacheFolder = modelFolder + L"\\XmlFileCache\\SN1";

    const XVUtils::DisposablePtr<CScriptedClient> client = XVUtils::MakeDisposable<CScriptedClient>();
    const XVUtils::DisposablePtr<XVDeviceModel::IXmlDocumentFactory> factory =
        XVUtils::MakeDisposable<XVDeviceModel::CScanXmlDocumentFactoryAggregator>();
    const XVUtils::DisposablePtr<XVDeviceModel::IXmlFileCache> fileCache =
        XVUtils::MakeDisposable<XVDeviceModel::CXmlFileCache>();
    const XVUtils::DisposablePtr<XVDeviceModel::IXmlDocumentCache> cache =
        XVUtils::MakeDisposable<XVDeviceModel::CXmlDocumentCache>(factory.get(), fileCache.get());
};

} // namespace TestSupport
