#include "utils/MD5.h"

#include "winapi/Text.h"

namespace XVUtils {
namespace {

using XVWinApi::g_pCryptApi;

// A value of 1024 bytes or more counts as empty.
std::string Encode(const wchar_t* value)
{
    constexpr size_t kLimit = 1024;
    std::string encoded = XVWinApi::Narrow(value, XVWinApi::kCodePageWestern);
    return encoded.size() < kLimit ? encoded : std::string();
}

} // namespace

MD5::MD5(const wchar_t* nonce, const wchar_t* cnonce, const wchar_t* user, const wchar_t* realm,
         const wchar_t* password, const wchar_t* qop, const wchar_t* uri, const wchar_t* method,
         const wchar_t* nonceCount, std::span<const BYTE> entityBody)
{
    if (!nonce || !cnonce || !user || !realm || !password || !qop || !uri)
        return;

    const std::string ha1 = Hash(Encode(user) + ':' + Encode(realm) + ':' + Encode(password));
    // With "auth-int", A2 ends in the hash of the body.
    const bool coversBody = std::wstring_view(qop) == L"auth-int";
    const std::string bodyHash =
        coversBody ? Hash({reinterpret_cast<const char*>(entityBody.data()), entityBody.size()}) : std::string();
    std::string a2 = Encode(method ? method : L"GET") + ':' + Encode(uri);
    if (coversBody)
        a2 += ':' + bodyHash;
    const std::string ha2 = Hash(a2);
    if (ha1.empty() || (coversBody && bodyHash.empty()) || ha2.empty()) {
        m_finalized = false;
        return;
    }

    std::string response = ha1 + ':' + Encode(nonce) + ':';
    if (*qop)
        response += Encode(nonceCount ? nonceCount : L"00000001") + ':' + Encode(cnonce) + ':' + Encode(qop) + ':';
    Hash(response + ha2);
}

std::string MD5::HexDigest() const
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    if (m_finalized) {
        for (const BYTE byte : m_digest)
            hex.append({kDigits[byte >> 4], kDigits[byte & 0xF]});
    }
    return hex;
}

std::wstring MD5::HexDigestW() const
{
    const std::string hex = HexDigest();
    return {hex.begin(), hex.end()};
}

std::string MD5::Hash(std::string_view data)
{
    Reset();
    if (Update(data.data(), data.size()))
        Finalize();
    return HexDigest();
}

void MD5::Reset()
{
    m_finalized = false;
    m_hash.reset();
    if (g_pCryptApi->CryptAcquireContext(m_provider.put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        g_pCryptApi->CryptCreateHash(m_provider.get(), CALG_MD5, 0, 0, m_hash.put());
}

bool MD5::Update(const void* data, size_t size)
{
    return m_hash &&
           g_pCryptApi->CryptHashData(m_hash.get(), static_cast<const BYTE*>(data), static_cast<DWORD>(size), 0);
}

void MD5::Finalize()
{
    auto size = static_cast<DWORD>(m_digest.size());
    m_finalized = g_pCryptApi->CryptGetHashParam(m_hash.get(), HP_HASHVAL, m_digest.data(), &size, 0);
}

void MD5::ReleaseProvider(HCRYPTPROV provider)
{
    g_pCryptApi->CryptReleaseContext(provider, 0);
}

void MD5::DestroyHash(HCRYPTHASH hash)
{
    g_pCryptApi->CryptDestroyHash(hash);
}

} // namespace XVUtils
