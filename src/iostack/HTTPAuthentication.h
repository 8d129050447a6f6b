#pragma once

#include "iostack/IHTTPNavigateParams.h"

#include <optional>
#include <string>
#include <string_view>

// The client's side of Basic and Digest authentication. All its state lives in the navigate parameters.
namespace XVIOStack {

// Takes the scheme, and what Digest needs, from a WWW-Authenticate value. One that cannot be read changes nothing.
void AcceptChallenge(std::wstring_view challenge, IHTTPNavigateParams& params);

// Whether the params have a scheme that no request has carried yet.
bool CanTryAuthenticating(IHTTPNavigateParams& params);

// Whether a challenge says that the Digest answer that the params carried was refused only for its nonce's age, so
// that the request is worth answering once more with the new nonce, even after an answer.
bool IsStaleNonceOfTheAnswer(std::wstring_view challenge, IHTTPNavigateParams& params);

// Adds the Authorization header that the params' scheme calls for, if any, for the target of the request line.
HRESULT AddAuthorization(IHTTPNavigateParams& params, const std::wstring& target);

// Keeps the credentials and the Basic or Digest state of the params away from an exchange with another origin, which
// must neither see them nor answer a challenge with them, and gives them back when it ends.
class CWithheldAuthentication {
public:
    explicit CWithheldAuthentication(IHTTPNavigateParams& params);
    CWithheldAuthentication(const CWithheldAuthentication&) = delete;
    CWithheldAuthentication& operator=(const CWithheldAuthentication&) = delete;
    ~CWithheldAuthentication();

private:
    IHTTPNavigateParams& m_params;
    std::wstring m_userName;
    std::wstring m_password;
    HTTPAuthScheme m_scheme;
    bool m_tried;
    std::wstring m_realm;
    std::wstring m_opaque;
    std::wstring m_nonce;
    std::wstring m_clientNonce;
    LONG m_nonceCount;
    std::wstring m_nonceCountText;
    std::optional<std::wstring> m_authorization;
};

} // namespace XVIOStack
