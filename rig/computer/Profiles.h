#pragma once

#include "rig/computer/SystemCalls.h"

namespace Rig {

// Profile ("ini") files are real files. The computer only lets a write to one fail.
class CProfiles {
public:
    explicit CProfiles(CSystemCalls& calls) : m_calls(calls) {}

    Served<BOOL> WritePrivateProfileStringW(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR)
    {
        return CSystemCall(m_calls).Fails() ? Served<BOOL>(FALSE) : std::nullopt;
    }

private:
    CSystemCalls& m_calls;
};

} // namespace Rig
