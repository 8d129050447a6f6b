#include "utils/SystemTimeWrapper.h"

#include "logging/Log.h"

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

SystemTimeWrapper::SystemTimeWrapper(const FILETIME& time) : SYSTEMTIME{}
{
    XV_LOG_FUNCTION();
    if (!::FileTimeToSystemTime(&time, this)) {
        XV_LOG_ERROR(
            L"SystemTimeWrapper::SystemTimeWrapper(const FILETIME&): Failed conversion from FILETIME to SYSTEMTIME.");
        *this = SystemTimeWrapper();
    }
}

} // namespace XVUtils
