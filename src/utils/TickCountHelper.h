#pragma once

#include <windows.h>

namespace XVUtils {

// A deadline on the tick count, right across the counter's wrap. INFINITE never expires. Any thread may ask.
class CTickCountHelper {
public:
    explicit CTickCountHelper(DWORD timeout);
    virtual ~CTickCountHelper() = default;

    bool IsExpired() const { return GetRemaining() == 0; }

    // In milliseconds; 0 once expired.
    DWORD GetRemaining() const;

private:
    DWORD m_start;
    DWORD m_timeout;
};

} // namespace XVUtils
