#include "utils/SxSConfig.h"

#include "logging/Log.h"
#include "utils/PathUtils.h"
#include "winapi/CriticalSection.h"
#include "winapi/ShellApi.h"

#include <map>
#include <set>

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

namespace {

constexpr wchar_t kMakerFolder[] = L"QZ";
constexpr wchar_t kDeviceSection[] = L"DeviceInfo";
constexpr wchar_t kNetworkSection[] = L"NetworkCommunicator";
constexpr wchar_t kDataFolderKey[] = L"DataFolder";

// Callers keep references to the texts, so none is ever changed or dropped.
struct Configuration {
    XVWinApi::CCriticalSection lock;
    const std::wstring nothing;
    std::set<std::wstring> productFolders;
    const std::wstring* productFolder = &nothing;
    std::wstring iniPath;
    CIniFile iniFile;
    std::map<std::wstring, const std::wstring, std::less<>> values;
} g_config;

const std::wstring& KeepProductFolder(const std::wstring& folder)
{
    g_config.productFolder = &*g_config.productFolders.insert(folder).first;
    return *g_config.productFolder;
}

// QZ\<name> under one of the shell's folders; empty when the shell does not know it.
std::wstring MakerFolderIn(int shellFolder, const std::wstring& name)
{
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(XVWinApi::g_pShellApi->SHGetFolderPath(nullptr, shellFolder, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return CPathUtils::Combine(CPathUtils::Combine(path, kMakerFolder), name);
}

const std::wstring& KeepValue(const wchar_t* key, const std::wstring& value)
{
    return value.empty() ? g_config.nothing : g_config.values.emplace(key, value).first->second;
}

const std::wstring& GetValue(const wchar_t* section, const wchar_t* key)
{
    const std::scoped_lock lock(g_config.lock);
    if (const auto known = g_config.values.find(key); known != g_config.values.end())
        return known->second;
    std::wstring value;
    CSxSConfig::_GetIniFile()->GetString(section, key, value);
    return KeepValue(key, value);
}

} // namespace

void CSxSConfig::SetSxSProductFolder(const std::wstring& name)
{
    XV_LOG_FUNCTION();
    const std::wstring folder = name.empty() ? name : MakerFolderIn(CSIDL_PROGRAM_FILES, name);
    if (folder.empty())
        return;
    const std::scoped_lock lock(g_config.lock);
    KeepProductFolder(folder);
    XV_LOG_INFO(0, L"CSxSConfig::SetSxSProductFolder, programfiles folder is %s", folder);
}

const std::wstring& CSxSConfig::GetSxSProductFolder()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_config.lock);
    if (g_config.productFolder->empty())
        return KeepProductFolder(CPathUtils::StripFilename(CPathUtils::GetPathOfExecutable()));
    return *g_config.productFolder;
}

IIniFile* CSxSConfig::_GetIniFile()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_config.lock);
    if (g_config.iniPath.empty())
        g_config.iniPath = CPathUtils::Combine(GetSxSProductFolder(), L"config.ini");
    if (g_config.iniFile.GetFilePath() != g_config.iniPath && !g_config.iniFile.SetFilePath(g_config.iniPath))
        XV_LOG_ERROR(L"CSxSConfig failed to set ini file path to %s", g_config.iniPath);
    return &g_config.iniFile;
}

const std::wstring& CSxSConfig::GetDataFolder()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(g_config.lock);
    if (const std::wstring& known = GetValue(L"Directories", kDataFolderKey); !known.empty())
        return known;
    const std::wstring folder = MakerFolderIn(CSIDL_COMMON_APPDATA, CPathUtils::GetFilename(GetSxSProductFolder()));
    XV_LOG_INFO(0, L"The data folder is %s", folder);
    return KeepValue(kDataFolderKey, folder);
}

const std::wstring& CSxSConfig::GetModelName()
{
    XV_LOG_FUNCTION();
    return GetValue(kDeviceSection, L"ModelName");
}

const std::wstring& CSxSConfig::GetHardwareID()
{
    XV_LOG_FUNCTION();
    return GetValue(kDeviceSection, L"HardwareID");
}

const std::wstring& CSxSConfig::GetUSBID()
{
    XV_LOG_FUNCTION();
    return GetValue(kDeviceSection, L"USBID");
}

const std::wstring& CSxSConfig::GetDiscoveryObj()
{
    XV_LOG_FUNCTION();
    return GetValue(kNetworkSection, L"DiscoveryObj");
}

const std::wstring& CSxSConfig::GetCommunicationObj()
{
    XV_LOG_FUNCTION();
    return GetValue(kNetworkSection, L"CommunicationObj");
}

const std::wstring& CSxSConfig::GetPortMonitorDiscoveryObj()
{
    XV_LOG_FUNCTION();
    return GetValue(kNetworkSection, L"PortMonitorDiscoveryObj");
}

const std::wstring& CSxSConfig::GetPortMonitorCommunicationObj()
{
    XV_LOG_FUNCTION();
    return GetValue(kNetworkSection, L"PortMonitorCommunicationObj");
}

} // namespace XVUtils
