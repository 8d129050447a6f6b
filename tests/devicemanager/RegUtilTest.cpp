#include "devicemanager/RegUtil.h"

#include "tests/devicemanager/ComputerFixture.h"

using namespace std::literals;
using namespace XVDeviceManager;
using Rig::Value;
using XVUtils::ci_wstring;

namespace {

using Texts = std::vector<ci_wstring>;

class RegUtil : public TestSupport::CComputerFixture {
protected:
    static constexpr wchar_t kPath[] = L"SYSTEM\\Test";
    static constexpr wchar_t kName[] = L"IPV6AddressEx";

    // All three readers must give this result and leave their outputs alone.
    void ExpectRefusal(HRESULT expected)
    {
        ci_wstring text = L"old";
        Texts texts = {L"old"};
        DWORD number = 7;
        EXPECT_EQ(CRegUtil::GetValue(kPath, kName, text), expected);
        EXPECT_EQ(CRegUtil::GetValue(kPath, texts), expected);
        EXPECT_EQ(CRegUtil::GetValue(kPath, kName, number), expected);
        EXPECT_TRUE(text == L"old" && texts == Texts{L"old"} && number == 7);
    }

    const Rig::CRegistryKey key = computer.registry.Key(kPath);
};

TEST_F(RegUtil, ReadsATextTerminatedOrNot)
{
    for (const auto& [data, expected] : {std::pair{L"text\0"sv, L"text"}, {L"text"sv, L"text"}, {L""sv, L""}}) {
        key.Set(kName, Value(REG_SZ, data));
        ci_wstring text = L"old";
        EXPECT_EQ(CRegUtil::GetValue(kPath, kName, text), S_OK);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(RegUtil, ReadsAListUpToAnEmptyTextOrTheEnd)
{
    const std::pair<std::wstring_view, Texts> cases[] = {
        {L"a\0b\0\0"sv, {L"a", L"b"}}, {L"a\0b\0"sv, {L"a", L"b"}}, {L"a\0b"sv, {L"a", L"b"}},
        {L"a\0\0b\0\0"sv, {L"a"}},     {L"\0a\0\0"sv, {L""}},       {L""sv, {}},
    };
    for (const auto& [data, expected] : cases) {
        key.Set(kName, Value(REG_MULTI_SZ, data));
        Texts texts = {L"old"};
        EXPECT_EQ(CRegUtil::GetValue(kPath, texts), S_OK);
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(RegUtil, ReadsANumberThatFits)
{
    DWORD number = 0;
    key.Set(kName, 5172);
    EXPECT_EQ(CRegUtil::GetValue(kPath, kName, number), S_OK);
    key.Set(kName, Value(REG_DWORD, "12345678", 8));
    EXPECT_EQ(CRegUtil::GetValue(kPath, kName, number), E_DM_FAIL);
    EXPECT_EQ(number, 5172u);
}

TEST_F(RegUtil, SaysWhyAValueCannotBeReadAndLeavesTheOutputAlone)
{
    ExpectRefusal(E_DM_INVALIDARG);
    key.Open();
    ExpectRefusal(E_DM_VALUENOTFOUND);
    key.Set(kName, Value(REG_EXPAND_SZ, L"x\0"sv));
    ExpectRefusal(E_DM_WRONGDATATYPE);

    for (const auto& [error, result] : {std::pair{5, E_DM_ACCESSDENIED}, {6, E_DM_INVALIDARG}, {31, E_DM_FAIL}}) {
        computer.calls.Fail("RegQueryValueExW", error);
        ExpectRefusal(result);
        computer.calls.Reset();
    }

    ci_wstring text;
    EXPECT_EQ(CRegUtil::GetValue(nullptr, kName, text), E_DM_VALUENOTFOUND);
    key.Set(kName, L"text");
    computer.calls.FailOnce("RegQueryValueExW", ERROR_ACCESS_DENIED, 2);
    EXPECT_EQ(CRegUtil::GetValue(kPath, kName, text), E_DM_FAIL);
}

} // namespace
