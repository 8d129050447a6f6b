#include "devicemanager/network/SettingsFile.h"

#include "utils/FileUtils.h"
#include "utils/PathUtils.h"

#include <algorithm>

namespace XVDeviceManager {

using namespace XVUtils;

const std::wstring& GetNetworkDevicesFolder()
{
    static const std::wstring folder = CPathUtils::Combine(CPathUtils::GetCorvaxDataDirectory(), L"NetworkDevices");
    return folder;
}

bool IsUsableAsName(ci_wstring_view id)
{
    return std::ranges::none_of(id, [](wchar_t c) {
        const bool isControl = c < L' ' || (c >= L'\x7f' && c <= L'\x9f');
        return isControl || c == L'\\' || c == L'/' || c == L':';
    });
}

std::wstring GetSettingsPath(const ci_wstring& id)
{
    return IsUsableAsName(id) ? CPathUtils::Combine(GetNetworkDevicesFolder(), ToWide(id)) + L".ini" : std::wstring();
}

void CSettingsFile::SetPath(const std::wstring& path)
{
    m_file.reset();
    if (CIniFile file; file.SetFilePath(path))
        m_file = std::move(file);
}

std::wstring CSettingsFile::GetPath() const
{
    return m_file ? m_file->GetFilePath() : std::wstring();
}

bool CSettingsFile::Exists() const
{
    return m_file && CFileUtils::FileExists(m_file->GetFilePath());
}

bool CSettingsFile::Prepare() const
{
    return m_file && (Exists() || CFileUtils::CreateDirectoryW(GetNetworkDevicesFolder()));
}

bool CSettingsFile::Read(const wchar_t* section, const wchar_t* key, ci_wstring& value) const
{
    return m_file && m_file->GetString(section, key, value);
}

bool CSettingsFile::Read(const wchar_t* section, const wchar_t* key, bool& value) const
{
    return m_file && m_file->GetBool(section, key, value);
}

bool CSettingsFile::Write(const wchar_t* section, const wchar_t* key, const ci_wstring& value)
{
    return m_file && m_file->WriteString(section, key, value);
}

bool CSettingsFile::WriteFlag(const wchar_t* section, const wchar_t* key, bool value)
{
    return m_file && m_file->WriteBool(section, key, value);
}

} // namespace XVDeviceManager
