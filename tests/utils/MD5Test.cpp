/*
 * Checks the MD5 hash against published digests, then the digest response built from it: against a
 * worked example, with values around the length limit, and with a crypto call that fails. A
 * response that cannot be made shows as an empty string.
 */
#include "utils/MD5.h"

#include "tests/support/ScopedApi.h"

#include <gtest/gtest.h>

using namespace XVUtils;

namespace {

// The worked example of RFC 2617.
struct CExample : MD5 {
    // The two nulls stand for the method and the nonce count. The expected response is the one for
    // GET and 00000001, so null must count as these.
    explicit CExample(const wchar_t* qop = L"auth", const wchar_t* user = L"Mufasa")
        : MD5(L"dcd98b7102dd2f0e8b11d0f600bfb0c093", L"0a4f113b", user, L"testrealm@host.com", L"Circle Of Life", qop,
              L"/dir/index.html", nullptr, nullptr)
    {}
    using MD5::Hash;
};

TEST(MD5, MatchesTheVectorsOfRfc1321)
{
    const char* cases[][2] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(digest, CExample().Hash(text));
}

TEST(DigestResponse, MatchesRfc2617WithAndWithoutQop)
{
    EXPECT_EQ(L"6629fae49393a05397450978507c4ef1", CExample().HexDigestW());
    // An empty qop selects the older form of the response, which leaves out the nonce count, the
    // client nonce and the qop.
    EXPECT_EQ("670fd8c2df070c60b045671b8b24ff02", CExample(L"").HexDigest());
    EXPECT_EQ("", CExample(L"auth", nullptr).HexDigest());
}

// A value of 1024 bytes or more is hashed as if it were empty. Not so the qop, whose presence changes the form.
TEST(DigestResponse, AValueOfTheLimitOrMoreCountsAsEmpty)
{
    const auto digest = [](size_t field, const std::wstring& value) {
        std::array<const wchar_t*, 9> values = {L"dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                                L"0a4f113b",
                                                L"Mufasa",
                                                L"testrealm@host.com",
                                                L"Circle Of Life",
                                                L"auth",
                                                L"/dir/index.html",
                                                L"GET",
                                                L"00000001"};
        values[field] = value.c_str();
        return MD5(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8])
            .HexDigest();
    };
    for (const size_t field : {0, 1, 2, 3, 4, 6, 7, 8}) {
        SCOPED_TRACE(field);
        const std::string empty = digest(field, L"");
        // An empty string here would mean a failed response, and the equalities below would then
        // prove nothing.
        ASSERT_EQ(empty.size(), 32u);
        // In UTF-8 this character takes two bytes, and 1023 of them would pass the limit. That
        // they still count shows that each is hashed as one byte.
        EXPECT_NE(digest(field, std::wstring(1023, L'\xE9')), empty);
        // One character less gives another digest, so the value is used to its end and not cut.
        EXPECT_NE(digest(field, std::wstring(1023, L'\xE9')), digest(field, std::wstring(1022, L'\xE9')));
        EXPECT_EQ(digest(field, std::wstring(1024, L'\xE9')), empty);
        EXPECT_EQ(digest(field, std::wstring(5000, L'x')), empty);
    }
}

TEST(DigestResponse, IsEmptyWhicheverHashFails)
{
    struct CFailingCrypt : XVWinApi::CCryptApi {
        BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD size, DWORD flags) override
        {
            // Exactly one call fails, since the counter goes on below zero: from 2, two calls
            // pass, the third fails and a fourth would pass again. So a failure must be remembered
            // even when later hashes succeed.
            return callsBeforeFailure-- != 0 && CCryptApi::CryptHashData(hash, data, size, flags);
        }
        int callsBeforeFailure = 0;
    } crypt;
    const TestSupport::CScopedApi scope(XVWinApi::g_pCryptApi, crypt);
    // "auth-int" hashes four times: the body second.
    for (const auto& [qop, hashes] : {std::pair{L"auth", 3}, std::pair{L"auth-int", 4}}) {
        for (int calls = 0; calls < hashes; ++calls) {
            crypt.callsBeforeFailure = calls;
            EXPECT_EQ("", CExample(qop).HexDigest()) << calls;
        }
    }
}

} // namespace
