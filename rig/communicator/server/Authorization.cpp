#include "rig/communicator/server/Authorization.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <cstring>
#include <regex>

namespace Rig {

namespace {

constexpr std::size_t kMd5Size = 16;

std::string Encode(const std::string& bytes, DWORD format)
{
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD length = 0;
    CryptBinaryToStringA(data, size, format | CRYPT_STRING_NOCRLF, nullptr, &length);
    std::string text(length, '\0');
    CryptBinaryToStringA(data, size, format | CRYPT_STRING_NOCRLF, text.data(), &length);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string Md5(std::string text)
{
    BYTE digest[kMd5Size]{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0);
    BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    BCryptHashData(hash, reinterpret_cast<BYTE*>(text.data()), static_cast<ULONG>(text.size()), 0);
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);

    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    for (const BYTE value : digest)
        hex.append({kDigits[value / kDigits.size()], kDigits[value % kDigits.size()]});
    return hex;
}

std::string Attribute(const std::string& challenge, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(challenge, match, std::regex("\\b" + name + R"re(=(?:"([^"]*)"|([^, ]*)))re")))
        return {};
    return match[1].str() + match[2].str();
}

std::string AnswerDigest(const std::string& challenge, const Credentials& credentials, const std::string& method,
                         const std::string& target)
{
    const std::string realm = Attribute(challenge, "realm");
    const std::string nonce = Attribute(challenge, "nonce");
    std::string value = "Digest username=\"" + credentials.userName + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
                        "\", uri=\"" + target + "\", opaque=\"" + Attribute(challenge, "opaque") + '"';

    std::string protection;
    if (!Attribute(challenge, "qop").empty()) {
        const std::string clientNonce = std::to_string(GetTickCount());
        value += ", qop=auth, nc=00000001, cnonce=\"" + clientNonce + '"';
        protection = "00000001:" + clientNonce + ":auth:";
    }
    const std::string secret = Md5(credentials.userName + ':' + realm + ':' + credentials.password);
    return value + ", response=\"" + Md5(secret + ':' + nonce + ':' + protection + Md5(method + ':' + target)) + '"';
}

} // namespace

std::string AnswerChallenge(const std::string& challenge, const Credentials& credentials, const std::string& method,
                            const std::string& target)
{
    const std::string scheme = challenge.substr(0, challenge.find(' '));
    if (_stricmp(scheme.c_str(), "Basic") == 0)
        return "Basic " + Encode(credentials.userName + ':' + credentials.password, CRYPT_STRING_BASE64);
    if (_stricmp(scheme.c_str(), "Digest") == 0)
        return AnswerDigest(challenge, credentials, method, target);
    return {};
}

} // namespace Rig
