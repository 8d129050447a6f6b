/*
 * Pins down the text that request parameters produce, namely extra headers, client nonce and nonce
 * count, and the output of the Base64 encoder. A frozen clock makes the nonce predictable.
 */
#include "iostack/Base64Util.h"
#include "tests/iostack/Helpers.h"
#include "tests/support/FakeClock.h"

namespace TransportTests {

TEST(NavigateParams, HeaderTextIsParsedAddedAndGivenBackInOrder)
{
    // The output is sorted by name, and names differ by case: of a, A and a, the last a replaces
    // the first, and A comes before it. A value starts after the first colon, so x:y stays whole,
    // and lines without a colon are dropped.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"If-None-Match: abc\r\n", L"If-None-Match: abc\r\n"},
        {L"B:  2\r\nA:1", L"A: 1\r\nB: 2\r\n"},
        {L"X:   ", L"X:  \r\n"},
        {L"a: 1\r\nA: x:y\r\na: 2", L"A: x:y\r\na: 2\r\n"},
        {L"no colon\r\nA: 1\r\n\r\n", L"A: 1\r\n"},
    };
    for (const auto& [given, expected] : cases) {
        CHTTPNavigateParams params;
        params.SetExtraHeaders(given);
        EXPECT_STREQ(params.GetExtraHeaders(), expected);
    }

    CHTTPNavigateParams params;
    params.SetExtraHeaders(L"HOST: here");
    params.SetExtraHeaders(L"Accept: all");
    EXPECT_STREQ(params.GetExtraHeader(L"HOST"), L"here");
    EXPECT_EQ(params.GetExtraHeader(L"host"), nullptr);
    // Further calls add to the headers, while a null pointer clears them.
    params.SetExtraHeaders(nullptr);
    EXPECT_STREQ(params.GetExtraHeaders(), L"");
}

TEST(NavigateParams, TheClientNonceIsMadeOnceAndTheCountHasEightDigits)
{
    TestSupport::CFakeClock clock;
    clock.FreezeAt(0x2A5F1);
    CHTTPNavigateParams params;
    EXPECT_STREQ(params.GetCNonce(), L"2a5f1");
    clock.Advance(1);
    EXPECT_STREQ(params.GetCNonce(), L"2a5f1");
    // An empty nonce discards the stored one, so the next get makes a new one from the clock, now
    // one tick later.
    params.SetCNonce(L"");
    EXPECT_STREQ(params.GetCNonce(), L"2a5f2");

    EXPECT_STREQ(params.IncrNonceCount(), L"00000001");
    // The count is written in hexadecimal: 25 becomes 26, which is 1a.
    params.SetNonceCount(25);
    EXPECT_STREQ(params.IncrNonceCount(), L"0000001a");
    params.ResetNonceCount();
    // The reset leaves the text alone until the next increment.
    EXPECT_STREQ(params.GetNonceCountText(), L"0000001a");
    EXPECT_STREQ(params.IncrNonceCount(), L"00000001");
}

TEST(Base64, PadsAndBreaksLines)
{
    // 57 bytes are 19 groups of three and give 76 characters, a full line, which gets its break
    // even when nothing follows.
    const std::wstring line = std::wstring(76, L'A') + L"\r\n";
    // Only the low byte of each character counts: 0x1FB is encoded as FB, and FB FF BF gives +/+/.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L""},
        {L"f", L"Zg=="},
        {L"fo", L"Zm8="},
        {L"foobar", L"Zm9vYmFy"},
        {L"\x1FB\xFF\xBF", L"+/+/"},
        {std::wstring(57, 0), line},
        {std::wstring(58, 0), line + L"AA=="},
    };
    XVCrypt::CBase64<wchar_t> encoder;
    for (const auto& [plain, encoded] : cases)
        EXPECT_EQ(encoder.Encode(plain.data(), static_cast<DWORD>(plain.size())), encoded);
}

} // namespace TransportTests
