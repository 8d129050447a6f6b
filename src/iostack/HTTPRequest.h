#pragma once

#include "iostack/IDeviceConnection.h"
#include "iostack/IHTTPNavigateParams.h"

namespace XVIOStack {

// Makes the header of a request, after adding HOST and any Authorization to the params. Text that could break out of
// its place in the header gives Error_InvalidArg.
HRESULT BuildRequest(IDeviceConnection& connection, IHTTPNavigateParams& params, const std::wstring& root,
                     std::wstring& request);

// Writes that header, and then the params' body, under the connection's write lock. `began` tells whether any byte
// went out, whatever the result.
HRESULT SendRequest(IDeviceConnection& connection, IHTTPNavigateParams& params, const std::wstring& request,
                    XVUtils::IProgress* progress, bool& began);

// An IPv6 address in square brackets, with the given zone suffix in place of its own.
std::wstring BracketIPv6Address(std::wstring_view address, std::wstring_view zoneSuffix = {});

} // namespace XVIOStack
