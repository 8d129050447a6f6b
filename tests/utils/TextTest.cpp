#include "tests/support/Printing.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"

using namespace XVUtils;

namespace {

TEST(Paths, CombineDropsOneSeparatorOnEachSide)
{
    const wchar_t* cases[][3] = {{LR"(C:\a\)", LR"(\b)", LR"(C:\a\b)"},
                                 {L"", L"x", L"x"},
                                 {LR"(x\)", L"", LR"(x\)"},
                                 {LR"(a\\)", LR"(\\b)", LR"(a\\\b)"}};
    for (const auto& [first, second, joined] : cases)
        EXPECT_EQ(joined, CPathUtils::Combine(first, second));

    std::wstring path = L"a";
    CPathUtils::Combine(path, L"b", path, true);
    EXPECT_EQ(LR"(a\b\)", path);
}

TEST(Paths, SplitIntoFolderAndName)
{
    const wchar_t* cases[][3] = {{LR"(C:\a\b.txt)", LR"(C:\a)", L"b.txt"},
                                 {LR"(C:\a)", LR"(C:\)", L"a"},
                                 {LR"(\a)", LR"(\)", L"a"},
                                 {L"C:x", L"C:", L"x"},
                                 {LR"(ab\c)", L"ab", L"c"},
                                 {L"a/b", L"", L"a/b"},
                                 {L"", L"", L""}};
    for (const auto& [path, folder, name] : cases) {
        EXPECT_EQ(folder, CPathUtils::StripFilename(path));
        EXPECT_EQ(name, CPathUtils::GetFilename(path));
    }
}

TEST(Paths, NamesThatWindowsOpensAsDevices)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"con", true},      {L"CON.xml", true},    {L"nul ", true},       {L"Com1.", true},     {L"lpt9.txt", true},
        {L"aux .a.b", true}, {L"PRN:stream", true}, {L"com0", true},       {L"LPT\u00B9", true}, {L"conout$", true},
        {L"COM10", false},   {L"CONSOLE", false},   {L"AUXILIARY", false}, {L" nul", false},     {L"nul_", false},
        {L"COMA", false},    {L"LPT", false},       {L"xcon", false},      {L"", false},         {L"con x", false},
    };
    for (const auto& [name, isDevice] : cases)
        EXPECT_EQ(isDevice, CPathUtils::IsDeviceName(name)) << testing::PrintToString(name);
}

TEST(Strings, SplitHostAndPort)
{
    const wchar_t* cases[][3] = {{L"10.0.0.5:8080", L"10.0.0.5", L"8080"},
                                 {L"a.b", L"a.b", L""},
                                 {L"[fe80::1]:443", L"fe80::1", L"443"},
                                 {L"[fe80::1]", L"fe80::1", L""},
                                 {L"fe80::1", L"fe80::1", L""},
                                 {L"name:80", L"name:80", L""},
                                 {L"name", L"kept", L"kept"},
                                 {L"[fe80::1", L"kept", L"kept"}};
    for (const auto& [text, expectedHost, expectedPort] : cases) {
        std::wstring host = L"kept";
        std::wstring port = L"kept";
        const bool split = CStringUtils::SplitHostAndPort(text, host, port);
        EXPECT_EQ(expectedHost, host);
        EXPECT_EQ(expectedPort, port);
        EXPECT_EQ(host != L"kept", split);
    }
}

TEST(Strings, TellAnIPv6Literal)
{
    for (const wchar_t* text : {L"::1", L"fe80::1%12", L"2001:db8::/32", L"::ffff:10.0.0.1", L"1:2:3:4:5:6:7:8"})
        EXPECT_TRUE(CStringUtils::IsIPv6Address(text)) << text;
    for (const wchar_t* text :
         {L"", L"1.2.3.4", L"a:80", L"1::2::3", L"1:2:3:4:5:6:7:8:9", L"fe80::g", L"::1%eth", L"::1.2.3", L"::1..2.3"})
        EXPECT_FALSE(CStringUtils::IsIPv6Address(text)) << text;
}

TEST(Strings, ReplaceAllNeverOverlapsOrRescans)
{
    EXPECT_EQ(L"ba", CStringUtils::ReplaceAll(L"aaa", L"aa", L"b"));
    EXPECT_EQ(L"aa-aa", CStringUtils::ReplaceAll(L"a-a", L"a", L"aa"));
    EXPECT_EQ(L"abc", CStringUtils::ReplaceAll(L"abc", L"", L"x"));
}

TEST(Strings, GuidsGoBothWays)
{
    GUID guid{};
    ASSERT_TRUE(CStringUtils::StringToGuid(L"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", guid));
    const GUID expected{0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0, 0, 0xF8, 0x03, 0xA8, 0xC2}};
    EXPECT_EQ(expected, guid);
    std::wstring text;
    CStringUtils::GuidToString(guid, text);
    EXPECT_EQ(L"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", text);
    // A text that does not parse changes nothing.
    for (const wchar_t* broken :
         {L"{11111111-2222-3333-4444-5555555555}", L"", L"11111111-2222-3333-4444-555555555555"}) {
        EXPECT_FALSE(CStringUtils::StringToGuid(broken, guid)) << broken;
        EXPECT_EQ(expected, guid) << broken;
    }
}

TEST(CiString, ComparesAndSearchesWithoutCase)
{
    const ci_wstring text = L"USB\\Vid_1234";
    EXPECT_EQ(text, L"usb\\VID_1234");
    EXPECT_EQ(4u, text.find(L"vID"));
    EXPECT_LT(ci_wstring(L"a"), ci_wstring(L"B"));
}

} // namespace
