#pragma once

#include <windows.h>

namespace XVUtils {

// A SYSTEMTIME that is all zero unless it was given a valid time.
class SystemTimeWrapper : public SYSTEMTIME {
public:
    SystemTimeWrapper() : SYSTEMTIME{} {}
    explicit SystemTimeWrapper(const SYSTEMTIME& time) : SYSTEMTIME(time) {}
    explicit SystemTimeWrapper(const FILETIME& time);

    SystemTimeWrapper& operator=(const FILETIME& time) { return *this = SystemTimeWrapper(time); }
};

} // namespace XVUtils
