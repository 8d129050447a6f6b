#include "iostack/HTTPAuthentication.h"

#include "iostack/Base64Util.h"
#include "iostack/HTTPText.h"
#include "iostack/IOResults.h"
#include "utils/CiString.h"
#include "utils/MD5.h"
#include "utils/StringUtils.h"

namespace XVIOStack {

using XVUtils::CStringUtils;

namespace {

constexpr wchar_t kAuthorization[] = L"Authorization";

bool IsKnownScheme(HTTPAuthScheme scheme)
{
    return scheme >= HTTP_AUTH_BASIC && scheme <= HTTP_AUTH_DIGEST_AUTH_INT;
}

// The value up to the next comma outside quotation marks, without those marks.
std::wstring TakeAttributeValue(std::wstring_view& rest)
{
    std::wstring value;
    for (bool quoted = false; !rest.empty();) {
        const wchar_t c = rest.front();
        rest.remove_prefix(1);
        if (c == L',' && !quoted)
            break;
        if (c == L'"')
            quoted = !quoted;
        else
            value += c;
    }
    return value;
}

std::map<XVUtils::ci_wstring, std::wstring> ParseAttributes(std::wstring_view rest)
{
    std::map<XVUtils::ci_wstring, std::wstring> attributes;
    while (rest.find(L'=') != std::wstring_view::npos) {
        const std::wstring_view name = SkipBlanks(TakeUntil(rest, L"="));
        attributes[XVUtils::ToCi(name)] = TakeAttributeValue(rest);
    }
    return attributes;
}

// "auth" comes first wherever it stands in the list: it need not hash the body.
HTTPAuthScheme ChooseDigestScheme(std::wstring_view offered)
{
    for (std::wstring_view rest = offered; !rest.empty();) {
        std::wstring_view option = SkipBlanks(TakeUntil(rest, L","));
        if (TakeUntil(option, L" ") == L"auth")
            return HTTP_AUTH_DIGEST_AUTH;
    }
    return offered.find(L"auth-int") != std::wstring_view::npos ? HTTP_AUTH_DIGEST_AUTH_INT : HTTP_AUTH_DIGEST;
}

// Empty when memory is short.
std::wstring BasicCredentials(IHTTPNavigateParams& params)
{
    const std::wstring plain = std::wstring(params.GetUserName()) + L':' + params.GetPassword();
    XVCrypt::CBase64<wchar_t> encoder;
    const wchar_t* encoded = encoder.Encode(plain.data(), static_cast<DWORD>(plain.size()));
    return encoded ? L"Basic " + CStringUtils::ReplaceAll(encoded, L"\r\n", L"") : std::wstring();
}

std::wstring Quoted(const std::wstring& value)
{
    return L'"' + value + L'"';
}

// What the request carries after its header.
std::span<const BYTE> Body(IHTTPNavigateParams& params)
{
    const BYTE* data = params.GetData();
    return data ? std::span(data, params.GetDataLength(nullptr)) : std::span<const BYTE>();
}

// The server hashes the uri field, so it is the request line's target and the response is made with it.
std::wstring DigestCredentials(IHTTPNavigateParams& params, const std::wstring& target)
{
    std::wstring value = L"Digest username=" + Quoted(params.GetUserName()) + L", realm=" + Quoted(params.GetRealm()) +
                         L", nonce=" + Quoted(params.GetNonce()) + L", uri=" + Quoted(target) + L", algorithm=MD5";

    std::wstring protection;
    std::wstring nonceCount;
    if (params.GetAuthScheme() != HTTP_AUTH_DIGEST) {
        protection = params.GetAuthScheme() == HTTP_AUTH_DIGEST_AUTH ? L"auth" : L"auth-int";
        nonceCount = params.IncrNonceCount();
        value += L", qop=" + protection + L", nc=" + nonceCount + L", cnonce=" + Quoted(params.GetCNonce());
    }

    std::wstring method;
    params.GetHTTPMethodText(method);
    const XVUtils::MD5 digest(params.GetNonce(), params.GetCNonce(), params.GetUserName(), params.GetRealm(),
                              params.GetPassword(), protection.c_str(), target.c_str(),
                              CStringUtils::ReplaceAll(method, L" ", L"").c_str(), nonceCount.c_str(), Body(params));
    value += L", response=" + Quoted(digest.HexDigestW());
    // A server that gave no opaque refuses one, even an empty one.
    const std::wstring opaque = params.GetOpaque();
    return opaque.empty() ? value : value + L", opaque=" + Quoted(opaque);
}

} // namespace

void AcceptChallenge(std::wstring_view challenge, IHTTPNavigateParams& params)
{
    if (challenge.find(L' ') == std::wstring_view::npos)
        return;

    const std::wstring_view scheme = TakeUntil(challenge, L" ");
    if (XVUtils::EqualsIgnoringCase(scheme, L"Basic")) {
        params.SetAuthScheme(HTTP_AUTH_BASIC);
    } else if (XVUtils::EqualsIgnoringCase(scheme, L"Digest")) {
        auto attributes = ParseAttributes(challenge);
        params.SetAuthScheme(ChooseDigestScheme(attributes[L"qop"]));
        params.SetRealm(attributes[L"realm"].c_str());
        // The server counts the requests of each nonce on its own, so a new one starts from the first.
        if (attributes[L"nonce"] != TextOrEmpty(params.GetNonce()))
            params.ResetNonceCount();
        params.SetNonce(attributes[L"nonce"].c_str());
        params.SetOpaque(attributes[L"opaque"].c_str());
    }
}

bool CanTryAuthenticating(IHTTPNavigateParams& params)
{
    return IsKnownScheme(params.GetAuthScheme()) && !params.TriedAuthenticating();
}

bool IsStaleNonceOfTheAnswer(std::wstring_view challenge, IHTTPNavigateParams& params)
{
    const std::wstring_view answer = TextOrEmpty(params.GetExtraHeader(kAuthorization));
    if (!XVUtils::EqualsIgnoringCase(TakeUntil(challenge, L" "), L"Digest") ||
        !XVUtils::EqualsIgnoringCase(answer.substr(0, answer.find(L' ')), L"Digest"))
        return false;
    return XVUtils::EqualsIgnoringCase(ParseAttributes(challenge)[L"stale"], L"true");
}

HRESULT AddAuthorization(IHTTPNavigateParams& params, const std::wstring& target)
{
    const HTTPAuthScheme scheme = params.GetAuthScheme();
    if (!IsKnownScheme(scheme))
        return S_OK;

    const std::wstring credentials =
        scheme == HTTP_AUTH_BASIC ? BasicCredentials(params) : DigestCredentials(params, target);
    if (credentials.empty())
        return Error_OutOfMemory;
    params.AddExtraHeader(kAuthorization, credentials);
    params.SetTriedAuthenticating(true);
    return S_OK;
}

namespace {

void ReplaceAuthorization(IHTTPNavigateParams& params, const std::optional<std::wstring>& value)
{
    RequestHeaders headers = params.GetExtraHeaderMap();
    headers.erase(kAuthorization);
    if (value)
        headers.emplace(kAuthorization, *value);
    params.SetExtraHeaders(headers);
}

} // namespace

CWithheldAuthentication::CWithheldAuthentication(IHTTPNavigateParams& params)
    : m_params(params), m_userName(params.GetUserName()), m_password(params.GetPassword()),
      m_scheme(params.GetAuthScheme()), m_tried(params.TriedAuthenticating()), m_realm(params.GetRealm()),
      m_opaque(params.GetOpaque()), m_nonce(params.GetNonce()), m_clientNonce(params.GetCNonce()),
      m_nonceCount(params.GetNonceCount()), m_nonceCountText(params.GetNonceCountText())
{
    if (const wchar_t* authorization = params.GetExtraHeader(kAuthorization))
        m_authorization = authorization;

    // The one change that needs memory comes first: when it fails, the params are as they were.
    ReplaceAuthorization(params, std::nullopt);
    params.SetUserName(L"");
    params.SetPassword(L"");
    params.SetAuthScheme(HTTP_AUTH_NONE);
    // A challenge from there finds nothing to answer with, and is not answered.
    params.SetTriedAuthenticating(true);
    params.SetRealm(L"");
    params.SetOpaque(L"");
    params.SetNonce(L"");
    params.SetCNonce(L"");
    params.SetNonceCount(0);
    params.SetNonceCountText(L"");
}

CWithheldAuthentication::~CWithheldAuthentication()
{
    // Short of memory, only the Authorization line stays away, and the next request makes it anew from what is back.
    try {
        m_params.SetUserName(m_userName.c_str());
        m_params.SetPassword(m_password.c_str());
        m_params.SetAuthScheme(m_scheme);
        m_params.SetTriedAuthenticating(m_tried);
        m_params.SetRealm(m_realm.c_str());
        m_params.SetOpaque(m_opaque.c_str());
        m_params.SetNonce(m_nonce.c_str());
        m_params.SetCNonce(m_clientNonce.c_str());
        m_params.SetNonceCount(m_nonceCount);
        m_params.SetNonceCountText(m_nonceCountText.c_str());
        ReplaceAuthorization(m_params, m_authorization);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace XVIOStack
