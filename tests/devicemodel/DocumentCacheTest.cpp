/*
 * Checks how the document cache turns a resource type into a URI, when it asks the device again,
 * and how a discovery tree fills it. Reads run through the real caches and end at a scripted
 * client, whose recorded requests show what reached the device. A type must be registered before
 * it can be read, either directly or by a data adaptor that reads the tree. Discovery also moves
 * paths in a process-wide table, so the fixture saves that table first and puts it back
 * afterwards. The last test works on the table alone, with one thread writing while another reads.
 */
#include "devicemodel/common/DataAdaptorImpl.h"
#include "devicemodel/common/ResourceTypes.h"
#include "tests/devicemodel/DocumentStack.h"

#include <thread>

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;

// Every type's path as it stands, and again at the end of the scope: a discovery tree moves them for the whole process.
class CKeptResourcePaths {
public:
    // Asks for the path in force now, which may differ from the default that the table carries, so
    // a path moved earlier is kept as moved.
    CKeptResourcePaths()
    {
        // The rows of the included table are initialisers for this struct. The default value of
        // defaultUri lets a row stop after its kind.
        struct Row {
            const wchar_t* typeName;
            DWORD kind;
            const wchar_t* defaultUri = L"";
        };
        constexpr Row kRows[] = {
#include "devicemodel/common/ResourceTypeTable.inc"
        };
        for (const Row& row : kRows)
            m_paths.emplace_back(row.typeName, GetResourceTypeUri(row.typeName));
    }
    // A copy would write the saved paths back once more at the end of its own scope, undoing what
    // was set in between.
    CKeptResourcePaths(const CKeptResourcePaths&) = delete;
    CKeptResourcePaths& operator=(const CKeptResourcePaths&) = delete;
    // Runs even when an ASSERT ends a test early, since that is a plain return. Otherwise the
    // paths moved by one test would be met by the next.
    ~CKeptResourcePaths()
    {
        for (const auto& [type, path] : m_paths)
            SetResourceTypeUri(type, path);
    }

private:
    // The bare name pointers outlive the local array of rows: a constexpr pointer can only refer
    // to static storage, here the string literals of the table.
    std::vector<std::pair<const wchar_t*, std::wstring>> m_paths;
};

class DocumentCache : public CDocumentStack {
protected:
    // Reads by type alone, so the URI has to come from the registration.
    HRESULT Get(const std::wstring& resourceType) { return cache->GetDocument(resourceType, document.put(), nullptr); }

    // How many of two reads reach the device, and at which URI.
    std::pair<size_t, std::wstring> ReadTwice(const std::wstring& resourceType)
    {
        // One scripted answer is enough for two requests, because the client goes on giving its
        // last one.
        client->Script({{200, SampleOf(resourceType)}});
        client->requests.clear();
        EXPECT_EQ(Get(resourceType), S_OK);
        EXPECT_EQ(Get(resourceType), S_OK);
        // If neither read reaches the device there is no first request to index, so the URI is
        // given as empty.
        return {client->requests.size(), client->requests.empty() ? L"" : client->requests[0].uri};
    }

    // The adaptor lives only until the end of the return statement, but what it registers stays in
    // the fixture's cache for the reads that follow.
    HRESULT Discover(const ScriptedAnswer& answer)
    {
        client->Script({answer});
        return XVUtils::MakeDisposable<CDataAdaptorImpl>(cache.get(), client.get())->Initialize(nullptr);
    }

    // Built before the test body runs, so the paths are noted before a discovery can move them.
    const CKeptResourcePaths paths;
    DocumentPtr document;
};

std::pair<size_t, std::wstring> Requests(size_t count, const wchar_t* uri)
{
    return {count, uri};
}

TEST_F(DocumentCache, TheFirstRegistrationDecidesUriAndKind)
{
    EXPECT_EQ(Get(L"scan:ScanCaps"), E_SM_RESOURCENOTREGISTERED);
    // Naming a URI in the call does not stand in for the registration.
    EXPECT_EQ(cache->GetDocument(L"scan:ScanCaps", L"/Caps", document.put(), nullptr), E_SM_RESOURCENOTREGISTERED);

    EXPECT_EQ(cache->RegisterResource(L"scan:ScanCaps", L"/Caps", 2, L""), S_OK);
    // The second registration succeeds as well, so its result does not tell that it was ignored.
    // The single request at /Caps below does.
    EXPECT_EQ(cache->RegisterResource(L"scan:ScanCaps", L"/Later", 0, L""), S_OK);
    EXPECT_EQ(cache->RegisterResource(L"scan:ScanStatus", L"/Status", 1, L""), S_OK);
    // Kind 2 lets the second read be answered without the device, hence one request; with kind 1
    // both reads go out.
    EXPECT_EQ(ReadTwice(L"scan:ScanCaps"), Requests(1, L"/Caps"));
    EXPECT_EQ(ReadTwice(L"scan:ScanStatus"), Requests(2, L"/Status"));
}

TEST_F(DocumentCache, ARememberedEntityTagMakesTheReadConditional)
{
    cache->RegisterResource(L"scan:ScanStatus", L"/Status", 0, L"");
    client->Script({{200, SampleOf(L"scan:ScanStatus"), {{L"etag", L"v1"}}}, {304}});

    std::wstring etag;
    EXPECT_EQ(cache->GetDocument(L"scan:ScanStatus", etag, document.put(), nullptr), S_OK);
    EXPECT_EQ(cache->GetDocument(L"scan:ScanStatus", etag, document.put(), nullptr), E_KCM_HTTP_NOT_MODIFIED);
    // The 304 brings no text, so the pointer must come back empty instead of still holding the
    // document of the first read.
    EXPECT_FALSE(document);
    EXPECT_EQ(etag, L"v1");
    EXPECT_EQ(client->requests.back().ifNoneMatch, L"v1");

    // The tag belongs to the caller: a read without one must not send the v1 that an earlier read
    // brought.
    Get(L"scan:ScanStatus");
    EXPECT_EQ(client->requests.back().ifNoneMatch, L"");
}

TEST_F(DocumentCache, ATextThatDoesNotParseIsNotServedAgain)
{
    cache->RegisterResource(L"scan:ScanCaps", L"/Caps", 2, L"");
    // Not well-formed, then well-formed with a foreign root, then good. If a bad text were kept,
    // the next read would repeat its error without asking the device.
    client->Script({{200, "<garbled"}, {200, "<html/>"}, {200, SampleOf(L"scan:ScanCaps")}});
    for (const HRESULT result : {E_KCM_DESERIALIZE_FAILED, E_KCM_ROOT_ELEMENT_NOT_EXPECTED, S_OK})
        EXPECT_EQ(cache->GetDocument(L"scan:ScanCaps", L"/Elsewhere", document.put(), nullptr), result);
}

TEST_F(DocumentCache, PurgesTheFileOnlyWhenAsked)
{
    cache->RegisterResource(L"scan:ScanCaps", L"/Caps", 2, L"");
    // An empty file in the place of the cached /Caps makes a read succeed without a document,
    // which shows whether the file is still there.
    WriteBytes(cacheFolder + L"\\Caps", "");
    EXPECT_EQ(cache->PurgeDocument(L"scan:ScanCaps", false), S_OK);
    EXPECT_EQ(Get(L"scan:ScanCaps"), S_OK);
    EXPECT_FALSE(document);

    EXPECT_EQ(cache->PurgeDocument(L"scan:ScanCaps", true), S_OK);
    // By now the file is gone, and purging again must still succeed.
    EXPECT_EQ(cache->PurgeDocument(L"scan:ScanCaps", true), S_OK);
    EXPECT_EQ(ReadTwice(L"scan:ScanCaps"), Requests(1, L"/Caps"));
    EXPECT_EQ(cache->PurgeDocument(L"", true), E_INVALIDARG);
    EXPECT_EQ(cache->PurgeDocument(L"job:Job", true), E_SM_RESOURCENOTREGISTERED);
}

TEST_F(DocumentCache, TheDiscoveryTreeRegistersItsCompleteEntries)
{
    const auto type = [](const char* name) { return Element("dd:ResourceType", name); };
    const auto uri = [](const char* path) { return Element("dd:ResourceURI", path); };
    const auto tree = [](const std::string& content) { return Element("kosm:SupportedTree", content); };
    const std::string revision = Element("dd:Revision", "1");
    // The first three entries lack a type, a URI and a revision in turn, so none of them may
    // register anything. The last entry names its path in ManifestURI instead of ResourceURI.
    const std::string entries =
        tree(uri("/NoType") + revision) + tree(type("wus:WalkupScanToCompEvent") + revision) +
        tree(type("wus:WalkupScanToCompEvent") + uri("/NoRevision")) +
        tree(type("scan:BufferInfo") + uri("/New/Buffer") + revision) +
        tree(type("wus:WalkupScanToCompCaps") + uri("/New/Caps") + revision) +
        tree(type("new:Thing") + uri("/New/Thing") + revision) +
        Element("kosm:SupportedIfc", type("scan:ScanSettings") + Element("kosm:ManifestURI", "/New/Ifc") + revision);
    // From the paths that the driver starts with, or the test would prove nothing.
    ASSERT_EQ(GetResourceTypeUri(L"scan:BufferInfo"), L"/Scan/BufferInfo");
    ASSERT_EQ(GetResourceTypeUri(L"wus:WalkupScanToCompCaps"), L"/WalkupScanToComp/WalkupScanToCompCaps");
    ASSERT_EQ(Discover({200, DeviceXml("kosm:DiscoveryTree", entries)}), S_OK);
    EXPECT_EQ(client->requests.at(0).uri, L"/DevMgmt/DiscoveryTree.xml");

    // These two entries have the same shape in the tree, so the difference between 2 requests and
    // 1 comes from the type, not from the tree.
    EXPECT_EQ(ReadTwice(L"scan:BufferInfo"), Requests(2, L"/New/Buffer"));
    EXPECT_EQ(ReadTwice(L"wus:WalkupScanToCompCaps"), Requests(1, L"/New/Caps"));
    EXPECT_EQ(ReadTwice(L"scan:ScanSettings"), Requests(1, L"/New/Ifc"));
    // This error shows that the unknown type was registered and lacks just a factory, unlike the
    // type below, whose entries were all incomplete.
    EXPECT_EQ(Get(L"new:Thing"), E_SM_FACTORYNOTREGISTERED);
    EXPECT_EQ(Get(L"wus:WalkupScanToCompEvent"), E_SM_RESOURCENOTREGISTERED);

    EXPECT_EQ(GetResourceTypeUri(L"scan:BufferInfo"), L"/New/Buffer");
    EXPECT_EQ(GetResourceTypeUri(L"scan:ScanSettings"), L"/New/Ifc");
    EXPECT_EQ(GetResourceTypeUri(L"wus:WalkupScanToCompEvent"), L"/WalkupScanToComp/WalkupScanToCompEvent");
    // Registering an unknown type in the cache does not add it to the process-wide table.
    EXPECT_EQ(FindResourceType(L"new:Thing"), nullptr);
    EXPECT_EQ(FindResourceType(L"scan:bufferinfo"), nullptr);
}

TEST_F(DocumentCache, AnUnreadableDiscoveryTreeFailsTheAdaptor)
{
    EXPECT_EQ(Discover({400}), E_KCM_HTTP_BAD_REQUEST);
    EXPECT_EQ(Discover({200, DeviceXml("man:Manifest")}), E_KCM_ROOT_ELEMENT_NOT_EXPECTED);
    // The empty file gives a successful read without a document, which the adaptor has to turn
    // into a failure.
    WriteBytes(cacheFolder + L"\\DevMgmt\\DiscoveryTree.xml", "");
    EXPECT_EQ(Discover({}), E_KCM_NULL_DOCUMENT);
    EXPECT_EQ(XVUtils::MakeDisposable<CDataAdaptorImpl>(nullptr, nullptr)->Initialize(nullptr), E_UNEXPECTED);
}

TEST(ResourceTypes, APathIsReadWholeWhileAnotherThreadReplacesIt)
{
    constexpr wchar_t kType[] = L"kosm:qzKosmMediaDyn";
    const CKeptResourcePaths kept;
    // The texts differ in length and in letter, so a mixture of the two equals neither.
    const std::wstring paths[] = {std::wstring(4000, L'a'), std::wstring(9000, L'b')};
    // Set before the writer starts, or the first reads could return the path from before, which is
    // neither of the two.
    SetResourceTypeUri(kType, paths[0]);

    // The destructor asks the thread to stop and joins it, also after a failed ASSERT. As it is
    // declared last, that happens before the texts are destroyed and the old paths are put back.
    const std::jthread writer([&](const std::stop_token& stop) {
        for (size_t i = 0; !stop.stop_requested(); ++i)
            SetResourceTypeUri(kType, paths[i % 2]);
    });
    for (int i = 0; i < 20000; ++i) {
        const std::wstring path = GetResourceTypeUri(kType);
        ASSERT_TRUE(path == paths[0] || path == paths[1]);
    }
}

} // namespace
