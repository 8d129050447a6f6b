#include "utils/OSVersionUtils.h"

#include "winapi/KernelApi.h"

#include <utility>

namespace XVUtils {
namespace {

bool IsAtLeast(DWORD major, DWORD minor)
{
    // From Windows 8.1 on, GetVersionEx reports what the host's manifest asks for.
    if (COSVersionUtils::IsWindows81OrLater())
        return true;
    OSVERSIONINFOEXW version{.dwOSVersionInfoSize = sizeof version};
    return XVWinApi::g_pKernelApi->GetVersionEx(reinterpret_cast<OSVERSIONINFOW*>(&version)) &&
           version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           std::pair(version.dwMajorVersion, version.dwMinorVersion) >= std::pair(major, minor);
}

} // namespace

bool COSVersionUtils::IsWindows81OrLater()
{
    OSVERSIONINFOEXW version{.dwOSVersionInfoSize = sizeof version,
                             .dwMajorVersion = 6,
                             .dwMinorVersion = 3,
                             .dwPlatformId = VER_PLATFORM_WIN32_NT};
    DWORD fields = 0;
    DWORDLONG conditions = 0;
    for (const DWORD field : {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR}) {
        fields |= field;
        conditions = ::VerSetConditionMask(conditions, field, VER_GREATER_EQUAL);
    }
    return XVWinApi::g_pKernelApi->VerifyVersionInfo(&version, fields, conditions);
}

bool COSVersionUtils::IsWindows8OrLater()
{
    return IsAtLeast(6, 2);
}

bool COSVersionUtils::IsWindows7OrLater()
{
    return IsAtLeast(6, 1);
}

bool COSVersionUtils::IsVistaOrLater()
{
    return IsAtLeast(6, 0);
}

} // namespace XVUtils
