#pragma once

#include <windows.h>

namespace XVLogging {

// Gives the thread its last-error value back when the scope ends.
class CLastErrorRestore {
public:
    CLastErrorRestore() = default;
    CLastErrorRestore(const CLastErrorRestore&) = delete;
    CLastErrorRestore& operator=(const CLastErrorRestore&) = delete;
    virtual ~CLastErrorRestore() { ::SetLastError(m_error); }

private:
    const DWORD m_error = ::GetLastError();
};

} // namespace XVLogging
