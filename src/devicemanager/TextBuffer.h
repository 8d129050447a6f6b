#pragma once

#include "utils/CiString.h"

#include <windows.h>

#include <vector>

namespace XVDeviceManager {

// Receives text from a function that counts in bytes. Nobody promises that such text is terminated, so it is read
// within the size that the function reported.
class CTextBuffer {
public:
    explicit CTextBuffer(DWORD size) : m_characters(size / sizeof(wchar_t) + 1), m_size(size) {}

    BYTE* Data() { return reinterpret_cast<BYTE*>(m_characters.data()); }

    // The size of the buffer, for the function to replace with that of the data.
    DWORD& Size() { return m_size; }

    // Everything, less one terminator at the end.
    XVUtils::ci_wstring WholeText() const;

    // Up to the first terminator.
    XVUtils::ci_wstring FirstText() const;

    // The texts of a multi-string, up to the first empty one.
    std::vector<XVUtils::ci_wstring> Texts() const;

private:
    XVUtils::ci_wstring_view View() const;

    std::vector<wchar_t> m_characters;
    DWORD m_size;
};

} // namespace XVDeviceManager
