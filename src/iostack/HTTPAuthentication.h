#pragma once

#include "iostack/IHTTPNavigateParams.h"

#include <string_view>

// The client's side of Basic and Digest authentication. All its state lives in the navigate parameters.
namespace XVIOStack {

// Takes the scheme, and what Digest needs, from a WWW-Authenticate value. One that cannot be read changes nothing.
void AcceptChallenge(std::wstring_view challenge, IHTTPNavigateParams& params);

// Whether the params have a scheme that no request has carried yet.
bool CanTryAuthenticating(IHTTPNavigateParams& params);

// Adds the Authorization header that the params' scheme calls for, if any.
HRESULT AddAuthorization(IHTTPNavigateParams& params);

} // namespace XVIOStack
