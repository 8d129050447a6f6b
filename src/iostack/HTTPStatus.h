#pragma once

#include <windows.h>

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
inline constexpr int kStatusConflict = 409;
inline constexpr int kStatusInternalServerError = 500;
inline constexpr int kStatusServiceUnavailable = 503;
inline constexpr int kStatusVersionNotSupported = 505;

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
