// What a network device keeps in its settings file.

#include "devicemanager/DevNode.h"
#include "devicemanager/PrintUtil.h"
#include "devicemanager/network/NetworkDevice.h"
#include "logging/Log.h"
#include "utils/OSVersionUtils.h"
#include "utils/StringUtils.h"

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {

using namespace XVUtils;

namespace {

constexpr wchar_t kDeviceInfo[] = L"DeviceInfo";
constexpr wchar_t kPrinterInfo[] = L"PrinterInfo";
constexpr wchar_t kFaxInfo[] = L"FaxInfo";
constexpr wchar_t kScannerInfo[] = L"ScannerInfo";
constexpr wchar_t kConfigInfo[] = L"ConfigInfo";

constexpr wchar_t kNetworkType[] = L"NetworkType";
constexpr wchar_t kWsdInstall[] = L"WSDInstall";
constexpr wchar_t kDeviceInstanceId[] = L"DeviceInstanceId";
constexpr wchar_t kPortNumber[] = L"PortNumber";

constexpr std::array kNetworkTypeNames{L"Unknown", L"Ethernet", L"Wireless"};

bool Contains(const ci_wstring& text, const ci_wstring& part)
{
    return text.find(part) != ci_wstring::npos;
}

// Empty when the text is not an address that can take a port.
ci_wstring WithPort(const ci_wstring& address, const ci_wstring& defaultPort)
{
    std::wstring host;
    std::wstring port;
    if (!CStringUtils::SplitHostAndPort(ToWide(address), host, port))
        return {};
    if (CStringUtils::IsIPv6Address(host))
        host = L'[' + host + L']';
    return ToCi(host) + L':' + (port.empty() ? defaultPort : ToCi(port));
}

} // namespace

// The keys that must all be there, in the order of the file.
struct CNetworkDevice::RequiredKeys {
    static constexpr std::pair<const wchar_t*, ci_wstring CNetworkDevice::*> kTexts[] = {
        {L"SerialNumber", &CNetworkDevice::m_serialNumber},
        {L"ModelName", &CNetworkDevice::m_modelName},
        {L"GUID", &CNetworkDevice::m_guid},
        {L"MAC", &CNetworkDevice::m_mac},
        {L"HostName", &CNetworkDevice::m_hostName},
        {L"IPAddress", &CNetworkDevice::m_ipAddress},
    };
    static constexpr std::pair<const wchar_t*, bool CNetworkDevice::*> kFlags[] = {
        {L"OffSubNet", &CNetworkDevice::m_offSubNet},
        {L"MulticastEnabled", &CNetworkDevice::m_multicastEnabled},
        {L"DefaultToSearchByIP", &CNetworkDevice::m_defaultToSearchByIP},
    };
};

bool CNetworkDevice::LoadDeviceInfo()
{
    XV_LOG_PREDICATE();
    const auto read = [this](const auto& key) { return m_settings.Read(kDeviceInfo, key.first, this->*key.second); };
    XV_RETURN_IF(!std::ranges::all_of(RequiredKeys::kTexts, read), false);
    XV_RETURN_IF(!std::ranges::all_of(RequiredKeys::kFlags, read), false);

    m_settings.Read(kDeviceInfo, kWsdInstall, m_wsdInstall);
    ci_wstring typeName;
    m_settings.Read(kDeviceInfo, kNetworkType, typeName);
    for (const NetworkType type : {NetworkType_Ethernet, NetworkType_Wireless}) {
        if (typeName == kNetworkTypeNames.at(type))
            m_networkType = type;
    }
    DeriveContainerID();
    XV_RETURN(true);
}

bool CNetworkDevice::SaveDeviceInfo()
{
    XV_LOG_PREDICATE();

    // The texts come from the network, and a line break in one would write keys of the sender's choosing.
    const auto breaksLine = [this](const auto& key) {
        return (this->*key.second).find_first_of(L"\r\n") != ci_wstring::npos;
    };
    XV_RETURN_IF(!IsUsableAsName(m_serialNumber) || std::ranges::any_of(RequiredKeys::kTexts, breaksLine), false);

    const auto writeText = [this](const auto& key) {
        return m_settings.Write(kDeviceInfo, key.first, this->*key.second);
    };
    const auto writeFlag = [this](const auto& key) {
        return m_settings.WriteFlag(kDeviceInfo, key.first, this->*key.second);
    };
    try {
        const bool saved = m_settings.Prepare() && std::ranges::all_of(RequiredKeys::kTexts, writeText) &&
                           m_settings.Write(kDeviceInfo, kNetworkType, kNetworkTypeNames.at(m_networkType)) &&
                           std::ranges::all_of(RequiredKeys::kFlags, writeFlag);
        if (saved)
            DeriveContainerID();
        XV_RETURN(saved);
    } catch (...) {
        XV_RETURN(false);
    }
}

bool CNetworkDevice::SaveWsdInstall(bool wsdInstall)
{
    return m_settings.WriteFlag(kDeviceInfo, kWsdInstall, wsdInstall);
}

void CNetworkDevice::DeriveContainerID()
{
    if (!COSVersionUtils::IsWindows7OrLater())
        return;
    const size_t start = m_guid.starts_with(kGuidPrefix) ? kGuidPrefix.size() : 0;
    m_containerId = L'{' + m_guid.substr(start) + L'}';
}

bool CNetworkDevice::LoadServiceKey(const wchar_t* section, const wchar_t* key, FunctionType type, ci_wstring& value)
{
    if (m_settings.Read(section, key, value))
        return true;
    m_functions.at(type).reset();
    return false;
}

// Windows hands the instance id of a removed node to the next one, so the file may name another device's printer.
template <typename IsOurs>
bool CNetworkDevice::LoadPrinterNode(const wchar_t* section, FunctionType type, PrinterNode& printer, IsOurs isOurs)
{
    if (!LoadServiceKey(section, kDeviceInstanceId, type, printer.instanceId))
        return false;

    const CDevNode node(printer.instanceId);
    printer.portName.clear();
    node.GetPortName(printer.portName);

    ci_wstring friendlyName;
    ci_wstring driverName;
    if (isOurs(node)) {
        CPrintUtil::FindPrinterName(printer.instanceId, friendlyName);
        node.GetDriverValue(L"DriverDesc", driverName);
    } else {
        printer = {};
        m_hasBadDevNode = true;
    }
    InitFunction(type, friendlyName, driverName, m_ipAddress);
    return true;
}

bool CNetworkDevice::LoadPrinterInfo()
{
    XV_LOG_PREDICATE();
    const auto isOurs = [this](const CDevNode& node) {
        if (!m_wsdInstall)
            return m_printer.portName == m_serialNumber;
        ci_wstring containerId;
        node.GetEnumValue(L"ContainerID", containerId);
        return Contains(containerId, m_containerId);
    };
    XV_RETURN(LoadPrinterNode(kPrinterInfo, FunctionType_Print, m_printer, isOurs));
}

bool CNetworkDevice::LoadFaxInfo()
{
    XV_LOG_PREDICATE();
    const auto isOurs = [this](const CDevNode&) { return Contains(m_fax.portName, m_serialNumber); };
    XV_RETURN(LoadPrinterNode(kFaxInfo, FunctionType_Fax, m_fax, isOurs));
}

bool CNetworkDevice::LoadScannerInfo()
{
    XV_LOG_PREDICATE();
    XV_RETURN_IF(!LoadServiceKey(kScannerInfo, kDeviceInstanceId, FunctionType_Scan, m_scannerInstanceId), false);

    ci_wstring friendlyName;
    ci_wstring driverName;
    if (const CDevNode node(m_scannerInstanceId); node.HasDeviceID()) {
        node.GetDriverValue(L"FriendlyName", friendlyName);
        node.GetDriverValue(L"DriverDesc", driverName);
    } else {
        m_scannerInstanceId.clear();
        m_hasBadDevNode = true;
    }
    InitFunction(FunctionType_Scan, friendlyName, driverName, m_ipAddress);
    XV_RETURN(true);
}

bool CNetworkDevice::LoadConfigInfo()
{
    XV_LOG_PREDICATE();
    XV_RETURN_IF(!LoadServiceKey(kConfigInfo, kPortNumber, FunctionType_REST, m_portNumber), false);
    InitFunction(FunctionType_REST, m_modelName, m_modelName, WithPort(m_ipAddress, m_portNumber));
    XV_RETURN(true);
}

bool CNetworkDevice::SavePrinterInfo()
{
    XV_LOG_PREDICATE();
    XV_RETURN(m_settings.Write(kPrinterInfo, kDeviceInstanceId, m_printer.instanceId));
}

bool CNetworkDevice::SaveFaxInfo()
{
    XV_LOG_PREDICATE();
    XV_RETURN(m_settings.Write(kFaxInfo, kDeviceInstanceId, m_fax.instanceId));
}

bool CNetworkDevice::SaveScannerInfo()
{
    XV_LOG_PREDICATE();
    XV_RETURN(m_settings.Write(kScannerInfo, kDeviceInstanceId, m_scannerInstanceId));
}

bool CNetworkDevice::SaveConfigInfo()
{
    XV_LOG_PREDICATE();
    XV_RETURN(m_settings.Write(kConfigInfo, kPortNumber, m_portNumber));
}

} // namespace XVDeviceManager
