#pragma once

#include <windows.h>

#include <algorithm>
#include <array>

namespace XVIOStack {

inline constexpr int kStatusContinue = 100;
inline constexpr int kStatusOk = 200;
inline constexpr int kStatusNoContent = 204;
inline constexpr int kStatusMultipleChoices = 300;
inline constexpr int kStatusMovedPermanently = 301;
inline constexpr int kStatusNotModified = 304;
inline constexpr int kStatusTemporaryRedirect = 307;
inline constexpr int kStatusBadRequest = 400;
inline constexpr int kStatusUnauthorized = 401;
inline constexpr int kStatusForbidden = 403;
inline constexpr int kStatusProxyAuthenticationRequired = 407;
inline constexpr int kStatusConflict = 409;
inline constexpr int kStatusInternalServerError = 500;
inline constexpr int kStatusServiceUnavailable = 503;
inline constexpr int kStatusVersionNotSupported = 505;

// Every status has three digits, and its first tells its class.
inline constexpr int kLowestStatus = 100;
inline constexpr int kHighestStatus = 599;
inline constexpr int kStatusesInAClass = 100;

// Those that HTTP/1.1 defines.
inline constexpr std::array kKnownStatuses = {100, 101, 200, 201, 202, 203, 204, 205, 206, 300, 301, 302, 303, 304,
                                              305, 307, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411,
                                              412, 413, 414, 415, 416, 417, 426, 500, 501, 502, 503, 504, 505};

// A status that the client does not know is handled as the first of its class. Wherever it is reported, it keeps its
// own number.
constexpr int HandledStatus(int status)
{
    return std::ranges::find(kKnownStatuses, status) != kKnownStatuses.end() ? status
                                                                             : status - status % kStatusesInAClass;
}

constexpr bool IsSuccessStatus(int status)
{
    return status >= kStatusOk && status < kStatusMultipleChoices;
}

// An unwanted status as a failure: 0x80190000 plus the status.
constexpr HRESULT ResultFromStatus(int status)
{
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_HTTP, LOWORD(status));
}

} // namespace XVIOStack
