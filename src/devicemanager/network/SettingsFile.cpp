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
    const bool usable = IsUsableAsName(id) && !CPathUtils::IsDeviceName(ToWide(id));
    return usable ? CPathUtils::Combine(GetNetworkDevicesFolder(), ToWide(id)) + L".ini" : std::wstring();
}

void CSettingsFile::SetPath(const std::wstring& path)
{
    m_path.clear();
    if (m_file.SetFilePath(path))
        m_path = path;
}

bool CSettingsFile::Exists() const
{
    return HasPath() && CFileUtils::FileExists(m_path);
}

bool CSettingsFile::Prepare() const
{
    return HasPath() && (Exists() || CFileUtils::CreateDirectoryW(GetNetworkDevicesFolder()));
}

bool CSettingsFile::Read(const wchar_t* section, const wchar_t* key, ci_wstring& value) const
{
    return HasPath() && m_file.GetString(section, key, value);
}

bool CSettingsFile::Read(const wchar_t* section, const wchar_t* key, bool& value) const
{
    return HasPath() && m_file.GetBool(section, key, value);
}

template <class Writing>
bool CSettingsFile::WriteUnfollowed(Writing write)
{
    if (!HasPath())
        return false;
    XVWinApi::UniqueFile held;
    if (Exists()) {
        held = CFileUtils::OpenWithoutLinks(m_path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING);
        if (!held)
            return false;
    } else if (!CPathUtils::FindLinkBelowDataDirectory(m_path).empty()) {
        return false;
    }
    return write();
}

bool CSettingsFile::Write(const wchar_t* section, const wchar_t* key, const ci_wstring& value)
{
    return WriteUnfollowed([&] { return m_file.WriteString(section, key, value); });
}

bool CSettingsFile::WriteFlag(const wchar_t* section, const wchar_t* key, bool value)
{
    return WriteUnfollowed([&] { return m_file.WriteBool(section, key, value); });
}

} // namespace XVDeviceManager
