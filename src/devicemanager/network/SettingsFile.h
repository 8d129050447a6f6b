#pragma once

#include "utils/IniFile.h"

namespace XVDeviceManager {

// The folder of the network devices' settings files. It is fixed by the first call.
const std::wstring& GetNetworkDevicesFolder();

// Device ids come from the network. One that could lead out of a folder or a registry key is used as the name of
// neither.
bool IsUsableAsName(XVUtils::ci_wstring_view id);

// The path of a device's settings file; empty for an id that cannot have one, such as one that Windows takes for a
// device.
std::wstring GetSettingsPath(const XVUtils::ci_wstring& id);

// The settings file of one network device. Without a path it does not exist and every operation fails, where Windows
// would turn to win.ini.
class CSettingsFile {
public:
    void SetPath(const std::wstring& path);
    const std::wstring& GetPath() const { return m_path; }
    bool Exists() const;

    // Makes sure that the first write can create the file.
    bool Prepare() const;

    // A read fails for an absent key and for an empty value, and then leaves the value alone.
    bool Read(const wchar_t* section, const wchar_t* key, XVUtils::ci_wstring& value) const;
    bool Read(const wchar_t* section, const wchar_t* key, bool& value) const;
    bool Write(const wchar_t* section, const wchar_t* key, const XVUtils::ci_wstring& value);
    bool WriteFlag(const wchar_t* section, const wchar_t* key, bool value);

private:
    bool HasPath() const { return !m_path.empty(); }

    // The profile functions follow a link. So the file is made here when it is missing, as itself, or opened as itself
    // and refused when it is a link or has a second name; it is held meanwhile, so that nobody can put a link in its
    // place.
    template <class Writing>
    bool WriteUnfollowed(Writing write);

    std::wstring m_path;
    XVUtils::CIniFile m_file;
};

} // namespace XVDeviceManager
