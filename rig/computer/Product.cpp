#include "rig/computer/Product.h"

#include <windows.h>

#include <shlobj.h>

#include <stdexcept>

namespace Rig {

CProductFolder::CProductFolder()
{
    wchar_t programFiles[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)))
        throw std::runtime_error("there is no program files folder");
    m_path = std::filesystem::path(programFiles) / L"QZ" / (L"Simulated " + std::to_wstring(GetCurrentProcessId()));

    // A process that crashed may have had the same id.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(DataFolder());
    Configure(L"DeviceInfo", L"ModelName", kModelName);
    Configure(L"DeviceInfo", L"HardwareID", kHardwareId);
    Configure(L"DeviceInfo", L"USBID", kUsbId);
    Configure(L"Directories", L"DataFolder", DataFolder());
}

CProductFolder::~CProductFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CProductFolder::Configure(const std::wstring& section, const std::wstring& key, const std::wstring& value) const
{
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), (m_path / L"config.ini").c_str()))
        throw std::runtime_error("the product configuration cannot be written");
}

} // namespace Rig
