/*
 * Checks the typed access to XML documents: finding members by namespace, converting their texts,
 * writing and saving, and two helpers beside it, the check for a DTD and the table of enumeration
 * texts. A test loads a document from bytes or creates an empty one, goes down through member
 * accessors with First or Append, and reads or sets a value at the end. Absent elements can be
 * passed through on the way, and the failure comes when a value is read.
 */
#include "devicemodel/bindings/DtdGuard.h"
#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/bindings/XVScanXml.h"
#include "tests/devicemodel/SampleDocuments.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;
using namespace std::string_literals;
using XVScanXml::CXVScanXml;
using XVXml::CXmlException;

class Bindings : public testing::Test {
protected:
    // Puts the text into an element as it stands. The document is a local and ends here, so the
    // returned value has to keep alive whatever it reads from.
    static XVXml::CValue ValueWithText(const std::string& text)
    {
        const auto document =
            CXVScanXml::LoadFromBinary(DeviceXml("scan:BufferInfo", Element("scan:ImageWidth", text)));
        return document.BufferInfo().First().ImageWidth().First();
    }

    // Entered before the test body and left after it, so it outlasts the documents, which are
    // locals there.
    const XVWinApi::CComApartment apartment{COINIT_APARTMENTTHREADED};
};

TEST_F(Bindings, MembersMatchByNamespaceAndLocalNameInAnyOrder)
{
    // Two of these match. The others are a comment, an element of another namespace, one without a
    // namespace and one of another name, while the last has no prefix but declares the right
    // namespace itself. Its text also loses the surrounding white space.
    const std::string formats = "<scan:Format>Raw</scan:Format><!-- Format --><dd:Format>Pdf</dd:Format>"
                                "<Format>Png</Format><scan:Other/><Format xmlns='" +
                                SchemaUri("vtq/scan/2008/08/19") + "'>\n Jpeg </Format>";
    const std::string entry = Element("scan:Formats", formats) + Element("scan:ColorType", "K1");
    const auto document = CXVScanXml::LoadFromBinary(
        DeviceXml("scan:ScanCaps", Element("scan:ColorEntries", Element("scan:ColorEntry", entry))));

    const auto read = document.ScanCaps().First().ColorEntries().First().ColorEntry().First();
    EXPECT_EQ(read.ColorType().First().GetText(), L"K1");
    const auto all = read.Formats().First().Format().All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].GetText(), L"Raw");
    EXPECT_EQ(all[1].GetText(), L"Jpeg");
}

TEST_F(Bindings, AMissingElementHasNoMembersAndNoValue)
{
    const auto adf = CXVScanXml::LoadFromBinary(DeviceXml("scan:ScanCaps")).ScanCaps().First().Adf();
    EXPECT_FALSE(adf.Exists());
    EXPECT_FALSE(adf.Find());
    // First on an absent element gives an empty one instead of failing, so a whole chain can be
    // written without checks.
    EXPECT_TRUE(adf.First().AdfOptions().First().AdfOption().All().empty());
    // Caught by hand rather than with EXPECT_THROW, because the result code inside matters too.
    try {
        adf.First().FeederCapacity().First().GetText();
        FAIL() << "no exception";
    } catch (const CXmlException& exception) {
        EXPECT_EQ(exception.GetResult(), E_POINTER);
    }
}

TEST_F(Bindings, LayoutDoesNotCountAmongTheChildNodes)
{
    const auto job = XVKosmXml::CXVKosmXml::LoadFromBinary(SampleOf(L"job:Job")).Job().First();
    const auto children = job.GetNode().GetChildNodes();
    // Counts elements alone; white space between them would make the number larger and shift the
    // index of ScanJob.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[4].GetLocalName(), L"ScanJob");
    // A node found through one schema's classes can be wrapped in a class of another.
    EXPECT_EQ(XVScanXml::scan::CScanJob(children[4]).PostScanPage().First().TotalLines().First().GetInteger(), 3300);
}

TEST_F(Bindings, ReadsValuesStrictly)
{
    // Outer white space and leading zeros are allowed, and " 007\n" is decimal 7. The largest
    // 64-bit value is still read, while one more, 9223372036854775808, is refused below.
    const std::pair<const char*, std::int64_t> integers[] = {
        {"0", 0}, {" 007\n", 7}, {"+5", 5}, {"-5", -5}, {"4294967296", 1LL << 32}, {"9223372036854775807", INT64_MAX}};
    for (const auto& [text, value] : integers)
        EXPECT_EQ(ValueWithText(text).GetInteger(), value) << text;
    for (const char* text : {"", "x", "12x", "1 2", "1.0", "0x10", "+", "+-1", "9223372036854775808"})
        EXPECT_THROW(ValueWithText(text).GetInteger(), CXmlException) << text;

    EXPECT_EQ(ValueWithText("60.5").GetDouble(), 60.5);
    EXPECT_EQ(ValueWithText("-1E3").GetDouble(), -1000.0);
    // The decimal separator is a point; a comma is an error and does not end the number at 60.
    EXPECT_THROW(ValueWithText("60,5").GetDouble(), CXmlException);

    for (const char* text : {"false", "0"})
        EXPECT_FALSE(ValueWithText(text).GetBoolean()) << text;
    // Just "false" and "0" mean false. Other texts count as true, even "False" and the empty one.
    for (const char* text : {"true", "1", "False", ""})
        EXPECT_TRUE(ValueWithText(text).GetBoolean()) << text;
}

TEST_F(Bindings, WhatIsWrittenReadsBackInEveryEncoding)
{
    // Letters beyond ASCII, characters that markup must escape, and one beyond 16 bits that takes
    // a surrogate pair in UTF-16.
    const std::wstring name = L"B\u00FCro <1> & \"\u4E16\U0001F5A8\"";
    const auto document = CXVScanXml::CreateDocument();
    const auto destination = document.WalkupScanDestination().Append();
    // Needs more than 32 bits: 2 to the power of 40 is 1099511627776.
    destination.Hostname().Append().SetInteger(-(1LL << 40));
    destination.Name().Append().SetText(name);
    destination.WalkupScanSettings().Append().ScanSettings().Append().ScanPlexMode().Append().SetText(L"Duplex");

    // UTF-8 starts with its declaration, UTF-16 with a byte order mark, and UTF-16BE without one.
    // The s suffix keeps the null bytes, at which a plain literal would end.
    const std::pair<const wchar_t*, std::string> encodings[] = {{L"UTF-8", R"(<?xml version="1.0" encoding="UTF-8"?>)"},
                                                                {L"UTF-16", "\xFF\xFE<\0?\0"s},
                                                                {L"UTF-16BE", "\0<\0?"s}};
    for (const auto& [encoding, start] : encodings) {
        for (const bool pretty : {false, true}) {
            const std::string bytes = document.SaveToBinary(pretty, encoding);
            SCOPED_TRACE(testing::PrintToString(bytes));
            EXPECT_TRUE(bytes.starts_with(start));
            EXPECT_TRUE(!pretty || bytes.find('\t') != std::string::npos);

            const auto read = CXVScanXml::LoadFromBinary(bytes).WalkupScanDestination().First();
            // Also holds for the indented form, where white space comes before the first element.
            EXPECT_EQ(read.GetNode().GetChildNodes().at(0).GetLocalName(), L"Hostname");
            EXPECT_EQ(read.Hostname().First().GetText(), L"-1099511627776");
            EXPECT_EQ(read.Name().First().GetText(), name);
            EXPECT_EQ(read.WalkupScanSettings().First().ScanSettings().First().ScanPlexMode().First().GetText(),
                      L"Duplex");
        }
    }
    // Saving must not alter the document, or the second indentation would come on top of the
    // first.
    EXPECT_EQ(document.SaveToBinary(true, L"UTF-8"), document.SaveToBinary(true, L"UTF-8"));
}

TEST_F(Bindings, TheSchemaLocationGoesOnTheRootElement)
{
    EXPECT_THROW(CXVScanXml::CreateDocument().SetSchemaLocation(L"a.xsd"), CXmlException);

    // The root is the third node here, so taking the document's first child would miss it.
    const auto plain = CXVScanXml::LoadFromBinary("<?first?><!-- second --><root/>");
    plain.SetSchemaLocation(L"a.xsd");
    const std::string text = plain.SaveToBinary(false, L"UTF-8");
    EXPECT_NE(text.find(R"( xsi:noNamespaceSchemaLocation="a.xsd")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"), std::string::npos) << text;
}

// Each of these writes its markup as ASCII, so the guard can see past a declaration of it.
TEST(DtdGuard, LooksIntoEveryEncodingThatShowsItsMarkup)
{
    for (const std::string encoding :
         {"UTF-8", "utf8", "UTF-16", "UCS-2", "ISO-10646-UCS-2", "US-ASCII", "ASCII", "latin1", "ISO-8859-1",
          "windows-1252", "Shift_JIS", "EUC-JP", "GB2312", "GBK", "GB18030", "Big5"}) {
        SCOPED_TRACE(encoding);
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
        // The two texts differ in the DOCTYPE alone, so the second refusal cannot be due to the
        // encoding's name.
        EXPECT_TRUE(XVXml::IsFreeOfDtd(declaration + "<a/>"));
        EXPECT_FALSE(XVXml::IsFreeOfDtd(declaration + "<!DOCTYPE a []><a/>"));
    }
}

TEST(EnumerationTable, CodesArePositionsFromOne)
{
    const XVXml::EnumerationTable formats(XVScanXml::scan::kFormatTexts, 5);
    DWORD code = 0;
    std::wstring text;
    EXPECT_EQ(formats.GetEnumerationIndex(L"Jpeg", code), S_OK);
    // Case counts in the texts. This call leaves the code at 2 when it fails, whereas
    // GetEnumerationIndex sets it to 0.
    EXPECT_EQ(formats.MapSchemaToEnum(L"jpeg", code), E_INVALIDARG);
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(formats.GetEnumerationIndex(L"", code), E_INVALIDARG);
    EXPECT_EQ(code, 0u);

    EXPECT_EQ(formats.GetEnumerationText(5, text), S_OK);
    EXPECT_EQ(text, L"Png");
    EXPECT_EQ(formats.GetEnumerationText(0, text), E_INVALIDARG);
    EXPECT_EQ(formats.GetEnumerationText(6, text), E_INVALIDARG);

    // The number is how many texts the caller expects. With 4 instead of 5 the positions could be
    // wrong, so even "Raw" and code 1 are refused.
    const XVXml::EnumerationTable outOfDate(XVScanXml::scan::kFormatTexts, 4);
    EXPECT_EQ(outOfDate.GetEnumerationIndex(L"Raw", code), E_FAIL);
    EXPECT_EQ(outOfDate.GetEnumerationText(1, text), E_FAIL);
}

} // namespace
