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

    // A read fails for an absent key and for an empty value, and then leaves the value alone. The profile functions
    // read the file, and a write leaves it as they would; but they follow a link, and their write may refuse a file
    // that someone holds open. So a write is made here, through one handle of the file itself that is refused for a
    // link or a file with a second name, and that shares neither writing nor deleting while it is held. The file keeps
    // its encoding (ANSI, or UTF-8 or UTF-16 of either order where it has the mark); a write that the read would not
    // give back as written, such as a value with a character that the encoding lacks or a line break, fails. A value
    // with blanks at its ends, or between quotation marks, is written between quotation marks, which the read takes
    // off again. A write also fails in a file whose lines the read may take otherwise than whoever edited it, such as
    // one with a heading that lacks its closing bracket. Lines end at a carriage return or a line feed, alone or
    // together, and an added line takes the line break of the line before it. A write that fails leaves the text as
    // it was (unless the disk fails both in the writing and in putting the old text back), and a file that it made is
    // deleted again.
    bool Read(const wchar_t* section, const wchar_t* key, XVUtils::ci_wstring& value) const;
    bool Read(const wchar_t* section, const wchar_t* key, bool& value) const;
    bool Write(const wchar_t* section, const wchar_t* key, const XVUtils::ci_wstring& value);
    bool WriteFlag(const wchar_t* section, const wchar_t* key, bool value);

private:
    bool HasPath() const { return !m_path.empty(); }

    std::wstring m_path;
    XVUtils::CIniFile m_file;
};

} // namespace XVDeviceManager
