#pragma once

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace XVCrypt {

// Base64 (RFC 4648) of the low byte of each input unit, with CR LF after every 76 characters of whole groups.
template <typename Unit>
class CBase64 {
public:
    virtual ~CBase64() = default;

    // The text lasts until the next call; null when memory is short.
    const wchar_t* Encode(const Unit* data, DWORD count)
    {
        try {
            m_output.clear();
            for (size_t done = 0; done < count;) {
                const size_t units = std::min<size_t>(kUnitsPerGroup, count - done);
                AppendGroup(data + done, units);
                done += units;
                if (done % kUnitsPerLine == 0)
                    m_output += L"\r\n";
            }
            return m_output.c_str();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

private:
    static constexpr std::wstring_view kAlphabet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr size_t kUnitsPerGroup = 3;
    static constexpr size_t kUnitsPerLine = 19 * kUnitsPerGroup;
    static constexpr size_t kBitsPerUnit = 8;
    static constexpr size_t kBitsPerCharacter = 6;

    void AppendGroup(const Unit* units, size_t count)
    {
        DWORD bits = 0;
        for (size_t i = 0; i < kUnitsPerGroup; ++i)
            bits = bits << kBitsPerUnit | (i < count ? static_cast<BYTE>(units[i]) : 0);
        for (size_t i = 0; i <= kUnitsPerGroup; ++i)
            m_output +=
                i <= count ? kAlphabet[(bits >> (kUnitsPerGroup - i) * kBitsPerCharacter) % kAlphabet.size()] : L'=';
    }

    std::wstring m_output;
};

} // namespace XVCrypt
