#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/KosmManifestXmlDocumentFactory.h"
#include "tests/devicemodel/DocumentStack.h"
#include "tests/support/ScopedApi.h"
#include "winapi/Text.h"

#include <algorithm>

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;
using namespace std::string_literals;
using DocumentFactory = CDocumentStack;

// Counts the parsers that are asked for.
struct CParserWatch : XVWinApi::CComApi {
    // Counts before the outcome is known, so refused calls count too. With available set to false
    // it answers as COM does for a class that is not registered.
    HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) override
    {
        ++parsers;
        return available ? CComApi::CoCreateInstance(classId, outer, context, iid, object) : REGDB_E_CLASSNOTREG;
    }

    int parsers = 0;
    bool available = true;
    // Declared last, so the counters are initialised before calls can arrive here.
    CScopedApi<XVWinApi::IComApi> scope{XVWinApi::g_pComApi, *this};
};

// ASCII text in code units of this many bytes, with the character in the byte at `position`.
std::string Widened(const std::string& text, size_t width, size_t position)
{
    // The remaining bytes stay zero. With a width of 2, "<" becomes 3C 00 at position 0 and 00 3C
    // at position 1, which are the two byte orders of UTF-16.
    std::string bytes(text.size() * width, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i * width + position] = text[i];
    return bytes;
}

std::string Declaration(const std::string& encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
}

// The text must be ASCII, or its bytes would not fit all the declarations. A declaration is put in
// front before widening, because it has to be in the encoding that it names. Of the two big-endian
// forms one has just the byte order mark and the other just the declaration, so each clue is tried
// without the other.
std::vector<std::string> InCommonEncodings(const std::string& text)
{
    return {text,
            "\xEF\xBB\xBF" + text,
            "<?xml version = '1.0' encoding = 'utf-8' standalone='yes' ?>\r\n<!-- a -->\r\n<?b c?>" + text,
            "<?xml-stylesheet href='a b.xsl'?>" + text,
            Declaration("ISO-8859-1") + text,
            Declaration("ASCII") + text,
            "\xFF\xFE" + Widened(Declaration("UTF-16") + text, 2, 0),
            "\xFE\xFF" + Widened(text, 2, 1),
            Widened(Declaration("UTF-16BE") + text, 2, 1)};
}

TEST_F(DocumentFactory, EachTypeAcceptsItsOwnRootAndNoOther)
{
    // Tries each pair of samples. They are compared by address, so S_OK is expected just where
    // both loops stand on the same element; this needs SampleDocuments to return the same list on
    // each call.
    for (const SampleDocument& asked : SampleDocuments()) {
        for (const SampleDocument& given : SampleDocuments()) {
            SCOPED_TRACE(testing::Message() << given.resourceType << " as " << asked.resourceType);
            DocumentPtr document;
            EXPECT_EQ(factory->DeserializeFromText(asked.resourceType, given.text, document.put()),
                      &asked == &given ? S_OK : E_KCM_ROOT_ELEMENT_NOT_EXPECTED);
            ASSERT_EQ(static_cast<bool>(document), &asked == &given);
            if (std::wstring type; document && SUCCEEDED(document->GetResourceType(type))) {
                EXPECT_EQ(type, asked.resourceType);
            }
        }
    }
    // The root need not be named like the type: job:Job takes a JobList.
    EXPECT_TRUE(Parse(L"job:Job", DeviceXml("jobs:JobList")));
}

TEST_F(DocumentFactory, ReportsWhatItCannotParse)
{
    DocumentPtr document;
    const std::string& status = SampleOf(L"scan:ScanStatus");
    // Dropping the last character leaves the end tag open, and doubling the text gives two roots,
    // which XML does not allow.
    for (const std::string& text : {""s, "Not Found"s, "<"s, status.substr(0, status.size() - 1), status + status})
        EXPECT_EQ(factory->DeserializeFromText(L"scan:ScanStatus", text, document.put()), E_KCM_DESERIALIZE_FAILED)
            << text;
    // The text is a good one, so the error can only be about the type.
    EXPECT_EQ(factory->DeserializeFromText(L"job:Jobs", status, document.put()), E_SM_FACTORYNOTREGISTERED);
    EXPECT_EQ(factory->Deserialize(L"job:Jobs", L"a.xml", document.put()), E_SM_FACTORYNOTREGISTERED);
    EXPECT_EQ(factory->CreateEmptyDocument(L"job:Jobs", document.put()), E_SM_FACTORYNOTREGISTERED);

    CParserWatch watch;
    // Without a parser, reading gives the same error as a bad text does, while creating a document
    // gives one of its own.
    watch.available = false;
    EXPECT_EQ(factory->DeserializeFromText(L"scan:ScanStatus", status, document.put()), E_KCM_DESERIALIZE_FAILED);
    EXPECT_EQ(factory->CreateEmptyDocument(L"scan:ScanSettings", document.put()), E_ACCESSDENIED);
    EXPECT_FALSE(document);
}

TEST_F(DocumentFactory, ReadsEveryCommonEncoding)
{
    for (const std::string& bytes : InCommonEncodings(SampleOf(L"scan:ScanStatus"))) {
        const DocumentPtr document = Parse(L"scan:ScanStatus", bytes);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->GetDocument<XVScanXml::CXVScanXml>().ScanStatus().First().AdfState().First().GetText(),
                  L"Loaded");
        // Asking for the binding of another schema must throw instead of handing out a document of
        // the wrong class.
        EXPECT_THROW(document->GetDocument<XVKosmXml::CXVKosmXml>(), CXmlNotAccessibleException);
    }
}

TEST_F(DocumentFactory, ADtdInAnyEncodingNeverReachesTheParser)
{
    // Leaves out the leading "<!" so that some cases below can write these two characters
    // differently. The entity names a local file, whose content a resolving parser would put into
    // AdfState.
    const std::string rest = R"(DOCTYPE a [<!ENTITY e SYSTEM "file:///C:/windows/win.ini">]>)" +
                             DeviceXml("scan:ScanStatus", Element("scan:AdfState", "&e;"));
    const std::string text = "<!" + rest;

    std::vector<std::string> attacks = InCommonEncodings(text);
    // Four-byte units with the character in each possible byte, to cover the unusual byte orders
    // as well.
    for (size_t position = 0; position < 4; ++position)
        attacks.push_back(Widened(Declaration("UCS-4") + text, 4, position));
    // The s suffix keeps the two zero bytes of the mark; a plain literal would end at the first of
    // them.
    attacks.push_back("\xFF\xFE\0\0"s + Widened(text, 4, 0));
    // The declaration is in single bytes although it announces two-byte text, so the encoding
    // changes right behind it.
    attacks.push_back(Declaration("UTF-16LE") + Widened(text, 2, 0));
    attacks.push_back(Declaration("UTF-7") + "+ADwAIQ-" + rest);
    // The "?>" inside the quoted version does not end the declaration. A search for the first "?>"
    // would stop before it saw the encoding.
    attacks.push_back("<?xml version='?>' encoding='UTF-7'?>+ADwAIQ-" + rest);
    // Here the blank before the encoding attribute is missing, so looking for a separate word
    // would not find it.
    attacks.push_back("<?xml version='1.0'encoding='UTF-7'?>+ADwAIQ-" + rest);
    attacks.push_back(Declaration("ISO-2022-JP") + "<\x1B(B!" + rest);
    // Recoded to code page 37, an EBCDIC one, where even "<" has a different byte value than in
    // ASCII.
    attacks.push_back(XVWinApi::Narrow(XVWinApi::Widen(Declaration("IBM037") + text, CP_UTF8), 37));

    const CTempFolder folder;
    const CParserWatch watch;
    for (const std::string& bytes : attacks) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 100)));
        DocumentPtr document;
        EXPECT_EQ(factory->DeserializeFromText(L"scan:ScanStatus", bytes, document.put()), E_KCM_DESERIALIZE_FAILED);
        WriteBytes(folder / L"status.xml", bytes);
        EXPECT_EQ(factory->Deserialize(L"scan:ScanStatus", folder / L"status.xml", document.put()),
                  E_KCM_DESERIALIZE_FAILED);
        // The error alone proves little, since a parser that rejects the DTD could lead to it too.
        // The count of zero shows that no parser was created, for the bytes or for the file.
        ASSERT_EQ(watch.parsers, 0);
    }
}

TEST_F(DocumentFactory, ReadsAFileByPathOrUrl)
{
    const CTempFolder folder;
    // The blank in the name has to be written as %20 in the URL, so the URL works only if it is
    // decoded.
    WriteBytes(folder / L"the status.xml", SampleOf(L"scan:ScanStatus"));
    std::wstring url = L"file:///" + folder / L"the%20status.xml";
    std::ranges::replace(url, L'\\', L'/');

    DocumentPtr document;
    EXPECT_EQ(factory->Deserialize(L"scan:ScanStatus", folder / L"the status.xml", document.put()), S_OK);
    EXPECT_EQ(factory->Deserialize(L"scan:ScanStatus", url, document.put()), S_OK);
    EXPECT_EQ(factory->Deserialize(L"scan:ScanCaps", url, document.put()), E_KCM_ROOT_ELEMENT_NOT_EXPECTED);
    // A missing file is reported like an unreadable text, not with an error of the file system.
    EXPECT_EQ(factory->Deserialize(L"scan:ScanStatus", folder / L"none.xml", document.put()), E_KCM_DESERIALIZE_FAILED);
}

TEST_F(DocumentFactory, CreatesOnlyTheDocumentsThatAreSent)
{
    // The keys decide what the loop expects: a sample type that is absent here must fail with
    // E_FAIL. A type that becomes creatable therefore needs a row with its schema.
    const std::map<std::wstring, std::string> locations = {
        {L"job:Job", "kosm/jobs/2009/04/30 Jobs.xsd"},
        {L"scan:ScanSettings", "vtq/scan/2008/08/19 Scan Schema - 0.26.xsd"},
        {L"wus:WalkupScanDestination", "vtq/walkupscan/2009/09/21 WalkupScanDestinations.xsd"},
        {L"wus:WalkupScanToCompDestination", "kosm/walkupscan/2010/09/28 WalkupScanToComp.xsd"},
    };
    for (const SampleDocument& sample : SampleDocuments()) {
        SCOPED_TRACE(sample.resourceType);
        const bool isSent = locations.contains(sample.resourceType);
        DocumentPtr document;
        ASSERT_EQ(factory->CreateEmptyDocument(sample.resourceType, document.put()), isSent ? S_OK : E_FAIL);
        if (!isSent)
            continue;

        std::string text;
        EXPECT_EQ(document->Serialize(text), S_OK);
        EXPECT_NE(text.find("xsi:schemaLocation=\"" + SchemaUri(locations.at(sample.resourceType)) + '"'),
                  std::string::npos)
            << text;
        // The xsi prefix must be declared, or the schemaLocation attribute would use an unbound
        // prefix.
        EXPECT_NE(text.find(R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"), std::string::npos) << text;
        // What was written must be readable again as the same type.
        EXPECT_TRUE(Parse(sample.resourceType, text));
    }
}

TEST_F(DocumentFactory, ASecondFactoryOfATypeReplacesTheFirst)
{
    // Taken after the fixture is built, so its own factories are part of the count.
    const size_t objectsBefore = XVUtils::CountLiveDisposables();
    auto& aggregator = dynamic_cast<CXmlDocumentFactoryAggregator&>(*factory);
    EXPECT_EQ(aggregator.RegisterXsdFactory(nullptr), E_INVALIDARG);
    EXPECT_EQ(
        aggregator.RegisterXsdFactory(XVUtils::MakeDisposable<CKosmManifestXmlDocumentFactory>(L"scan:ScanCaps").get()),
        S_OK);

    // ScanCaps now takes a manifest as its root, which shows that the new factory answers for the
    // type.
    EXPECT_TRUE(Parse(L"scan:ScanCaps", DeviceXml("man:Manifest")));
    // One factory came and one went, and the parsed document was a temporary. A higher count would
    // mean that the replaced factory is still alive.
    EXPECT_EQ(XVUtils::CountLiveDisposables(), objectsBefore);
}

} // namespace
