#pragma once

#include "rig/computer/SystemCalls.h"

namespace Rig {

// Profile ("ini") files are real files. The computer lets a write to one fail, and lets it share its file with nobody:
// Windows documents that no other read or write of the file may be under way while one writes it, so its own open may
// well refuse a file that someone holds open.
class CProfiles {
public:
    explicit CProfiles(CSystemCalls& calls) : m_calls(calls) {}

    Served<BOOL> WritePrivateProfileStringW(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR path)
    {
        if (CSystemCall(m_calls).Fails())
            return FALSE;
        const HANDLE file = path ? ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                                 : INVALID_HANDLE_VALUE;
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        else if (::GetLastError() == ERROR_SHARING_VIOLATION)
            return FailWith(ERROR_SHARING_VIOLATION);
        return std::nullopt;
    }

private:
    CSystemCalls& m_calls;
};

} // namespace Rig
