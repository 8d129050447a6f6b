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

    // Reading takes part in sharing, and without delete sharing nobody can delete or rename the file while it is
    // held, which putting a link in its place needs. The profile write opens it for reading and writing too.
    constexpr DWORD kHold = GENERIC_READ;
    constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    XVWinApi::UniqueFile held = CFileUtils::OpenWithoutLinks(m_path, kHold, kSharing, nullptr, CREATE_NEW);
    const bool created = static_cast<bool>(held);
    if (!held && ::GetLastError() == ERROR_FILE_EXISTS)
        held = CFileUtils::OpenWithoutLinks(m_path, kHold, kSharing, nullptr, OPEN_EXISTING);
    if (!held)
        return false;

    const bool written = write();
    if (!written && created) {
        // An empty file would pass for an installed device.
        held.reset();
        CFileUtils::DeleteFileW(m_path);
    }
    return written;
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
