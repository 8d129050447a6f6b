#include "utils/IniFile.h"

#include <windows.h>

#include <new>

namespace XVUtils {
namespace {

// read fills a buffer of a given size and returns the number of characters, which is size - 1 when it had to cut.
template <typename Text, typename Read>
bool ReadWhole(Text& value, Read read)
try {
    constexpr DWORD kGrowth = 512;
    for (DWORD size = kGrowth;; size += kGrowth) {
        Text buffer(size, 0);
        if (const DWORD length = read(buffer.data(), size); length < size - 1) {
            value = buffer.c_str();
            return length > 0;
        }
    }
} catch (const std::bad_alloc&) {
    return false;
}

} // namespace

bool CIniFile::SetFilePath(const std::wstring& path)
{
    if (path.empty())
        return false;
    m_path = path;
    return true;
}

bool CIniFile::GetString(const std::string& section, const std::string& key, std::string& value) const
{
    return ReadWhole(value, [&](char* buffer, DWORD size) {
        return ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, size, GetNarrowPath().c_str());
    });
}

bool CIniFile::GetString(const std::wstring& section, const std::wstring& key, std::wstring& value) const
{
    return ReadWhole(value, [&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, size, m_path.c_str());
    });
}

bool CIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), GetNarrowPath().c_str());
}

bool CIniFile::WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), m_path.c_str());
}

bool CIniFile::GetString(const std::wstring& section, const std::wstring& key, ci_wstring& value) const
{
    std::wstring text;
    if (!GetString(section, key, text))
        return false;
    value = ToCi(text);
    return true;
}

bool CIniFile::WriteString(const std::wstring& section, const std::wstring& key, const ci_wstring& value)
{
    return WriteString(section, key, ToWide(value));
}

bool CIniFile::GetInt(const std::wstring& section, const std::wstring& key, int& value) const
{
    std::wstring text;
    if (!GetString(section, key, text))
        return false;
    value = std::wcstol(text.c_str(), nullptr, 10);
    return value != 0 || text == L"0";
}

bool CIniFile::WriteInt(const std::wstring& section, const std::wstring& key, int value)
{
    return WriteString(section, key, std::to_wstring(value));
}

bool CIniFile::GetBool(const std::wstring& section, const std::wstring& key, bool& value) const
{
    ci_wstring text;
    if (!GetString(section, key, text))
        return false;
    value = text == L"true";
    return true;
}

bool CIniFile::WriteBool(const std::wstring& section, const std::wstring& key, bool value)
{
    return WriteString(section, key, std::wstring(value ? L"true" : L"false"));
}

bool CIniFile::DeleteKey(const std::wstring& section, const std::wstring& key)
{
    return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, m_path.c_str());
}

// The low byte of each character: the narrow operations reach only paths that survive this.
std::string CIniFile::GetNarrowPath() const
{
    return {m_path.begin(), m_path.end()};
}

} // namespace XVUtils
