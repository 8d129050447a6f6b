#pragma once

#include <filesystem>
#include <string>

namespace Rig {

inline constexpr wchar_t kModelName[] = L"QZ KW5172 series";
inline constexpr wchar_t kUsbId[] = L"VID_F0F0&PID_5172";
inline constexpr wchar_t kHardwareId[] = L"QZKW5172_series";

// The product's folder as its installer leaves it: below the program files, with a configuration file that names the
// model and a data folder. It is this process's alone, has the same path each time, and goes with the object.
class CProductFolder {
public:
    CProductFolder();
    ~CProductFolder();
    CProductFolder(const CProductFolder&) = delete;
    CProductFolder& operator=(const CProductFolder&) = delete;

    // What a scanner's "ProductFolder" value holds, and what CSxSConfig::SetSxSProductFolder takes.
    std::wstring Name() const { return m_path.filename(); }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path DataFolder() const { return m_path / L"Data"; }

    // Writes a value of the configuration file. The driver reads each one once only.
    void Configure(const std::wstring& section, const std::wstring& key, const std::wstring& value) const;

private:
    std::filesystem::path m_path;
};

} // namespace Rig
