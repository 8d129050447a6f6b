#pragma once

#include "iostack/HTTPStatus.h"
#include "iostack/IHTTPClient.h"
#include "iostack/IHTTPNavigateParams.h"
#include "utils/Progress.h"

#include <windows.h>

#include <string>

namespace XVDeviceModel {

// What a device answered, as the caller's own copy.
struct HTTPAnswer {
    // Empty when the answer has no such header.
    std::wstring Header(const wchar_t* name) const;

    int status = 0;
    XVIOStack::ResponseHeaders headers;
    long contentLength = 0; // as announced; -1 when unknown
    std::string content;
};

// Runs one exchange and gives the result of Navigate; the answer is filled when that is S_OK or S_FALSE.
// E_OUTOFMEMORY when it cannot be copied.
// A service's client is shared by its threads and remembers only its last answer, so the device model never calls
// Navigate but through here: one lock for each client is held until the answer has been copied.
HRESULT ExchangeWithDevice(XVIOStack::IHTTPClient& client, XVIOStack::IHTTPNavigateParams& params,
                           XVUtils::IProgress* progress, HTTPAnswer& answer);

// Adds "If-None-Match" for an entity tag that is not empty, unless it is unreasonably long.
void MakeConditional(XVIOStack::IHTTPNavigateParams& params, const std::wstring& etag);

// Whether a result stands for an HTTP status, which is then its HRESULT_CODE.
constexpr bool IsHTTPStatusResult(HRESULT result)
{
    return HRESULT_FACILITY(result) == FACILITY_HTTP;
}

// The status result that decides how a result is handled: a status that the client does not know counts as the first
// of its class. Any other result is itself.
constexpr HRESULT HandledStatusResult(HRESULT result)
{
    return IsHTTPStatusResult(result) ? XVIOStack::ResultFromStatus(XVIOStack::HandledStatus(HRESULT_CODE(result)))
                                      : result;
}

} // namespace XVDeviceModel
