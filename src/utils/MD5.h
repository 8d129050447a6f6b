#pragma once

#include "winapi/CryptApi.h"
#include "winapi/Handles.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace XVUtils {

// The response value of HTTP Digest authentication (RFC 2617). Its hex digest is empty when CryptoAPI fails or one of
// the first seven values is null. An empty qop gives the older form of RFC 2069; the qop "auth-int" hashes the entity
// body too, and no other uses it.
class MD5 {
public:
    MD5(const wchar_t* nonce, const wchar_t* cnonce, const wchar_t* user, const wchar_t* realm, const wchar_t* password,
        const wchar_t* qop, const wchar_t* uri, const wchar_t* method, const wchar_t* nonceCount,
        std::span<const BYTE> entityBody = {});
    virtual ~MD5() = default;

    std::string HexDigest() const;
    std::wstring HexDigestW() const;

protected:
    // Starts a new hash of the data, and returns its hex digest.
    std::string Hash(std::string_view data);

private:
    void Reset();
    bool Update(const void* data, size_t size);
    void Finalize();

    static void ReleaseProvider(HCRYPTPROV provider);
    static void DestroyHash(HCRYPTHASH hash);

    bool m_finalized = false;
    std::array<BYTE, 16> m_digest{};
    XVWinApi::TUniqueResource<HCRYPTPROV, ReleaseProvider> m_provider;
    XVWinApi::TUniqueResource<HCRYPTHASH, DestroyHash> m_hash;
};

} // namespace XVUtils
