#pragma once

#include "tests/support/Sandbox.h"

#include <string>

namespace TestSupport {

// Turns on every kind of line for the libraries linked into this program, into a file of its own. It takes over
// HKEY_CURRENT_USER. Modules keep their settings for a poll interval, so a process should have only one capture.
class CLogCapture {
public:
    // `categories` narrows it to some kinds, such as LOGF_ERROR.
    explicit CLogCapture(DWORD categories = ~DWORD{0});

    // Everything written so far.
    std::wstring Text() const;

private:
    CTempFolder m_folder;
    CPrivateRegistry m_registry{HKEY_CURRENT_USER};
};

// The text of a log file.
std::wstring ReadLog(const std::wstring& path);

} // namespace TestSupport
