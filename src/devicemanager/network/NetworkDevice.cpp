#include "devicemanager/network/NetworkDevice.h"

#include "devicemanager/Exceptions.h"
#include "devicemanager/discovery/DeviceDiscovery.h"
#include "devicemanager/network/PortAddresses.h"
#include "utils/NetUtil.h"
#include "utils/SxSConfig.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

using namespace XVUtils;
using namespace XVDiscovery;

namespace {

bool IsGiven(const wchar_t* text)
{
    return text && *text;
}

void AssignIfGiven(ci_wstring& field, const wchar_t* text)
{
    if (IsGiven(text))
        field = text;
}

// Null when nobody answers. Each search has a record of its own: one that was rejected may have been loaded from
// another device's settings file.
std::unique_ptr<CNetworkDevice> Rediscover(const ci_wstring& address)
{
    auto device = std::make_unique<CNetworkDevice>();
    if (FAILED(CDeviceDiscovery(nullptr).SearchByAddress(address.c_str(), device.get())))
        return nullptr;
    return device;
}

std::unique_ptr<CNetworkDevice> SetByHand(const ci_wstring& portName, const ci_wstring& address)
{
    auto device = std::make_unique<CNetworkDevice>();
    if (FAILED(device->SetIPAddress(address.c_str())) || FAILED(device->CreateDefaultFunctions()) ||
        FAILED(device->InitModelName(portName.c_str())))
        throw std::bad_alloc(); // Nothing else can fail on a record that is not installed.
    return device;
}

std::unique_ptr<CNetworkDevice> FindDeviceBehindPort(const ci_wstring& portName, const PortAddresses& addresses)
{
    if (auto device = Rediscover(addresses.primary)) {
        XV_LOG_INFO(0, L"Rediscovered device by address.");
        return device;
    }
    if (addresses.ipv6.empty()) {
        XV_LOG_ERROR(L"Device Discovery failed, mannually set everything.");
        return SetByHand(portName, addresses.primary);
    }
    if (auto device = Rediscover(addresses.ipv6); device && !device->GetIPAddress().empty()) {
        XV_LOG_INFO(0, L"Rediscovered device by IPV6 address.");
        return device;
    }
    XV_LOG_ERROR(L"Device Discovery failed, mannually set IPV6 and everything.");
    return SetByHand(portName, addresses.ipv6);
}

} // namespace

// Lets a search report to a progress object, which may be null, and be cancelled through it.
class CNetworkDevice::CDeviceDiscoveryProgress final : public IDeviceDiscoveryCallback {
public:
    explicit CDeviceDiscoveryProgress(IProgress* progress) : m_progress(progress) {}

    void OnAddDevice(IDevice*) override { XV_LOG_FUNCTION(); }
    void OnRemoveDevice(IDevice*) override { XV_LOG_FUNCTION(); }
    void OnSearchComplete() override { XV_LOG_FUNCTION(); }
    void OnSearchFailed(HRESULT) override { XV_LOG_FUNCTION(); }

    bool OnSearchProgress(double percent, const wchar_t* format, ...) override
    {
        va_list arguments;
        va_start(arguments, format);
        const bool goOn = !m_progress || m_progress->OnProgress(percent, format, arguments);
        va_end(arguments);
        return goOn;
    }

private:
    IProgress* const m_progress;
};

CNetworkDevice::CNetworkDevice()
{
    XV_LOG_FUNCTION();
}

CNetworkDevice::~CNetworkDevice()
{
    XV_LOG_FUNCTION();
}

void CNetworkDevice::Clear()
{
    XV_LOG_FUNCTION();
    m_online = false;
    m_guid.clear();
    m_mac.clear();
    m_hostName.clear();
    m_ipAddress.clear();
    m_networkType = NetworkType_Unknown;
    m_printer = {};
    m_fax = {};
    m_scannerInstanceId.clear();
    m_portNumber.clear();
    m_offSubNet = false;
    m_multicastEnabled = true;
    CDeviceT::Clear();
    m_references = 1;
}

bool CNetworkDevice::IsInstalled() const
{
    XV_LOG_PREDICATE();
    XV_RETURN(m_settings.Exists());
}

HRESULT CNetworkDevice::Init(const wchar_t* id, IProgress* progress, bool)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!IsGiven(id), E_DM_INVALIDARG);
    try {
        const ci_wstring deviceId = id; // `id` may point into this record, which is about to be cleared.
        const HRESULT hr = Load(GetSettingsPath(deviceId), nullptr, progress);
        XV_RETURN(hr == E_DM_DEVICENOTFOUND ? InitFromPort(deviceId) : hr);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::Init(const CNetworkDevice& other)
{
    XV_LOG_FUNCTION();
    try {
        m_serialNumber = other.m_serialNumber;
        m_modelName = other.m_modelName;
        m_guid = other.m_guid;
        m_mac = other.m_mac;
        m_hostName = other.m_hostName;
        m_ipAddress = other.m_ipAddress;
        m_offSubNet = other.m_offSubNet;
        m_forceSearchByAddress = other.m_forceSearchByAddress;
        m_networkType = other.m_networkType;

        ClearFunctions();
        for (const FunctionType type : {FunctionType_Print, FunctionType_Scan, FunctionType_REST, FunctionType_Fax}) {
            if (other.HasFunction(type))
                SetFunction(type, {}, {}, m_ipAddress);
        }
        m_online = true;
        XV_RETURN(S_OK);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::Init(const IDiscoveredDevice* discovered, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!discovered || !IsGiven(discovered->GetGUID()), E_DM_INVALIDARG);
    try {
        ci_wstring serialNumber;
        AssignIfGiven(serialNumber, discovered->GetSerialNumber());
        XV_LOG_INFO(0, L"Serial number: %s", serialNumber);
        XV_RETURN(Load(GetSettingsPath(serialNumber), discovered, progress));
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::InitFromFile(const std::wstring& path, const IDiscoveredDevice* discovered, IProgress* progress)
{
    XV_LOG_FUNCTION();
    if (path.empty()) {
        Clear();
        XV_RETURN(E_DM_INVALIDARG);
    }
    try {
        XV_RETURN(Load(path, discovered, progress));
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::InitFromPort(const ci_wstring& portName)
{
    const PortAddresses addresses = FindPortAddresses(portName);
    XV_RETURN_IF(addresses.primary.empty() && addresses.ipv6.empty(), E_DM_DEVICENOTFOUND);

    XV_RETURN_IF_FAILED(Init(*FindDeviceBehindPort(portName, addresses)));
    m_serialNumber = portName;
    m_forceSearchByAddress = true;
    return S_OK;
}

// An empty path counts as a file that is missing.
HRESULT CNetworkDevice::Load(const std::wstring& path, const IDiscoveredDevice* discovered, IProgress* progress)
{
    CProgressAggregator steps(progress, 1);
    Clear();
    m_settings.SetPath(path);
    XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);

    if (LoadDeviceInfo()) {
        if (discovered)
            TakeLocation(*discovered);
        if (LoadPrinterInfo())
            XV_LOG_DEBUG(L"LoadPrinterInfo succeeded");
        if (LoadFaxInfo())
            XV_LOG_DEBUG(L"LoadFaxInfo succeeded");
        if (LoadScannerInfo())
            XV_LOG_DEBUG(L"LoadScannerInfo succeeded");
        if (LoadConfigInfo())
            XV_LOG_DEBUG(L"LoadConfigInfo succeeded");
    } else {
        XV_RETURN_IF(!discovered, E_DM_DEVICENOTFOUND);
        TakeLocation(*discovered);
        TakeIdentity(*discovered);
    }
    m_online = discovered != nullptr;

    const std::wstring& configuredModel = CSxSConfig::GetModelName();
    XV_RETURN_IF(!configuredModel.empty() && m_modelName != configuredModel.c_str(), E_DM_UNSUPPORTEDMODEL);
    return steps.NextStep() ? S_OK : Error_Cancelled;
}

// What the device leaves out stays as it is: a settings file that is saved with an empty value never loads again.
void CNetworkDevice::TakeLocation(const IDiscoveredDevice& discovered)
{
    if (IsGiven(discovered.GetIPAddress()))
        AssignIPAddress(discovered.GetIPAddress());
    AssignIfGiven(m_hostName, discovered.GetHostName());

    const DWORD type = discovered.GetNetworkType();
    const bool known = type == NetworkType_Ethernet || type == NetworkType_Wireless;
    m_networkType = known ? static_cast<NetworkType>(type) : NetworkType_Unknown;
}

void CNetworkDevice::TakeIdentity(const IDiscoveredDevice& discovered)
{
    AssignIfGiven(m_serialNumber, discovered.GetSerialNumber());
    AssignIfGiven(m_guid, discovered.GetGUID());
    AssignIfGiven(m_mac, discovered.GetMAC());

    AssignIfGiven(m_modelName, discovered.GetModelName());
    if (IsGiven(discovered.GetManufacturer())) {
        const ci_wstring prefix = ci_wstring(discovered.GetManufacturer()) + L' ';
        if (!m_modelName.starts_with(prefix))
            m_modelName.insert(0, prefix);
    }

    const DWORD services = discovered.GetServices() != 0 ? discovered.GetServices() : kServicePrint | kServiceREST;
    for (const auto& [service, type] : {std::pair{kServicePrint, FunctionType_Print},
                                        {kServiceScan, FunctionType_Scan},
                                        {kServiceREST, FunctionType_REST},
                                        {kServiceFax, FunctionType_Fax}}) {
        if (services & service)
            SetFunction(type, {}, {}, m_ipAddress);
    }
}

void CNetworkDevice::AssignIPAddress(const wchar_t* address)
{
    m_ipAddress = address;
    m_offSubNet = !CNetworkUtils::IsOnSubnet(ToWide(m_ipAddress));
}

HRESULT CNetworkDevice::CreateDefaultFunctions()
{
    XV_LOG_FUNCTION();
    for (const FunctionType type : {FunctionType_REST, FunctionType_Fax, FunctionType_Print}) {
        if (!HasFunction(type))
            SetFunction(type, {}, {}, m_ipAddress);
    }
    XV_RETURN(S_OK);
}

void CNetworkDevice::InitFunction(FunctionType type, const ci_wstring& friendlyName, const ci_wstring& driverName,
                                  const ci_wstring& address)
{
    if (IDeviceFunction* function = FindFunction(type))
        function->Init(friendlyName.c_str(), driverName.c_str(), address.c_str());
    else
        SetFunction(type, friendlyName, driverName, address);
}

void CNetworkDevice::ClearFunction(FunctionType type)
{
    if (IDeviceFunction* function = FindFunction(type))
        function->Clear();
}

HRESULT CNetworkDevice::Refresh(IProgress* progress)
{
    XV_LOG_FUNCTION();
    CProgressAggregator steps(progress, 1);
    XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);
    try {
        const bool byId = !m_offSubNet && m_multicastEnabled && !m_forceSearchByAddress;
        const HRESULT hr = byId ? SearchById(steps) : SearchByAddress(steps);
        if (FAILED(hr)) {
            if (IsInstalled() && FAILED(Init(m_serialNumber.c_str(), nullptr, false)))
                XV_LOG_WARNING(L"Init failed");
            m_online = false;
        }
        XV_RETURN(hr);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::SearchById(IProgress& progress)
{
    CDeviceDiscoveryProgress callback(&progress);
    return CDeviceDiscovery(&callback).SearchById(m_guid.c_str(), this);
}

HRESULT CNetworkDevice::SearchByAddress(IProgress& progress)
{
    CProgressAggregator steps(&progress, 2);
    CDeviceDiscoveryProgress callback(&steps);
    CDeviceDiscovery discovery(&callback);

    // Copies, because an answer rewrites this record.
    const ci_wstring first = m_defaultToSearchByIP ? m_ipAddress : m_hostName;
    const ci_wstring second = m_defaultToSearchByIP ? m_hostName : m_ipAddress;
    XV_RETURN_IF(SUCCEEDED(discovery.SearchByAddress(first.c_str(), this)), S_OK);
    XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
    return discovery.SearchByAddress(second.c_str(), this);
}

// An installed device is loaded again from what it has saved, so that its functions follow the change.
template <typename Change>
HRESULT CNetworkDevice::ChangeSetting(const wchar_t* text, Change change)
try {
    XV_RETURN_IF(!IsGiven(text), E_DM_INVALIDARG);
    change();
    XV_RETURN_IF(!IsInstalled(), S_OK);
    XV_FAIL_IF(!SaveDeviceInfo(), E_DM_FAIL, L"SaveDeviceInfo failed");
    return Init(m_serialNumber.c_str(), nullptr, false);
}
XV_DM_CATCH_RETURN(E_DM_FAIL)

HRESULT CNetworkDevice::SetIPAddress(const wchar_t* address)
{
    XV_LOG_FUNCTION();
    XV_RETURN(ChangeSetting(address, [&] { AssignIPAddress(address); }));
}

HRESULT CNetworkDevice::SetHostName(const wchar_t* hostName)
{
    XV_LOG_FUNCTION();
    XV_RETURN(ChangeSetting(hostName, [&] { m_hostName = hostName; }));
}

HRESULT CNetworkDevice::InitModelName(const wchar_t* modelName)
{
    XV_LOG_FUNCTION();
    XV_RETURN(ChangeSetting(modelName, [&] { m_modelName = modelName; }));
}

void CNetworkDevice::SetMulticastEnabled(bool enabled)
{
    XV_LOG_FUNCTION();
    m_multicastEnabled = enabled;
    if (!IsInstalled())
        return;
    if (SaveDeviceInfo())
        XV_LOG_INFO(0, L"SetMulticastEnabled -- SavedDeviceInfo");
    else
        XV_LOG_ERROR(L"SetMulticastEnabled -- SaveDeviceInfo failed");
}

} // namespace XVDeviceManager
