#include "devicemanager/network/WSDNetworkDevice.h"

#include "devicemanager/Exceptions.h"
#include "devicemanager/network/FunctionInstances.h"
#include "devicemanager/network/WsdPrinters.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

using namespace XVUtils;
using XVLogging::LOGF_ERROR;
using XVLogging::LOGF_INFO;
using XVLogging::LOGF_WARNING;

namespace {

constexpr size_t kMaxGuidLength = 259;

// One look-up among the Plug and Play instances, in an apartment of its own. A match must not outlive it.
class CLookUp {
public:
    // The levels at which this look-up reports the number of instances and an instance that cannot be read.
    CLookUp(DWORD countFlags, DWORD failureFlags) : m_failureFlags(failureFlags)
    {
        m_available = SUCCEEDED(CreateFunctionDiscovery(CLSCTX_INPROC_SERVER, m_discovery));
        if (m_available && SUCCEEDED(m_instances.Load(*m_discovery)))
            XV_LOG(countFlags, L"FunctionInstanceCollection count = %d", m_instances.GetCount());
    }

    std::optional<CPnpInstances::Match> FindByGuid(const ci_wstring& guid) const
    {
        if (!m_available)
            XV_LOG_WARNING(L"CoCreateInstance failed for Function discovery");
        return m_instances.Find(PKEY_PNPX_GlobalIdentity, guid, [this](CPnpInstances::Skipped reason, DWORD position) {
            if (!LogFailure(reason, position))
                XV_LOG_WARNING(L"Did not match the firendly name for m_sGUID i =%d", position);
        });
    }

    std::optional<CPnpInstances::Match> FindByName(const ci_wstring& name) const
    {
        return m_instances.Find(PKEY_Device_FriendlyName, name, [&](CPnpInstances::Skipped reason, DWORD position) {
            if (!LogFailure(reason, position))
                XV_LOG_INFO(0, L"Did not match the firendly name = %s for i =%d", name, position);
        });
    }

private:
    bool LogFailure(CPnpInstances::Skipped reason, DWORD position) const
    {
        using enum CPnpInstances::Skipped;
        if (reason == NoItem)
            XV_LOG(m_failureFlags, L"pFunctionInstanceCollection->Item(i, &pFunctionInstance); failed for i =%d",
                   position);
        else if (reason == NoStore)
            XV_LOG_INFO(0, L"Open Store failed for i = %d", position);
        else if (reason == NoValue)
            XV_LOG(m_failureFlags, L"Reading the property failed for i = %d", position);
        return reason != Mismatch;
    }

    const XVWinApi::CComApartment m_apartment{COINIT_APARTMENTTHREADED};
    const DWORD m_failureFlags;
    XVWinApi::ComPtr<IFunctionDiscovery> m_discovery;
    CPnpInstances m_instances;
    bool m_available = false;
};

} // namespace

CWSDNetworkDevice::CWSDNetworkDevice()
{
    XV_LOG_FUNCTION();
}

CWSDNetworkDevice::~CWSDNetworkDevice()
{
    XV_LOG_FUNCTION();
}

void CWSDNetworkDevice::Clear()
{
    XV_LOG_FUNCTION();
    PrinterNode printer = std::move(m_printer);
    CNetworkDevice::Clear();
    m_printer = std::move(printer);
    m_portName.clear();
    m_installed = false;
}

void CWSDNetworkDevice::SetPrinter(const SpoolerPrinter& printer)
{
    SetDriverName(ReadPrinterData(printer, L"DsSpooler", L"driverName").c_str());
    SetFriendlyName(printer.name.c_str());
    SetPortName(printer.portName.c_str());
}

HRESULT CWSDNetworkDevice::Init(const wchar_t* id, IProgress* progress, bool)
{
    return Init(id, progress);
}

HRESULT CWSDNetworkDevice::Init(const wchar_t* id, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!id || !*id, E_DM_INVALIDARG);
    m_installed = true;
    try {
        XV_RETURN(GetWSDDevice(id, progress));
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CWSDNetworkDevice::GetWSDDevice(const ci_wstring& id, IProgress* progress)
{
    XV_LOG_FUNCTION();
    const std::vector<SpoolerPrinter> printers = ListPrinters();
    XV_RETURN_IF(printers.empty(), E_DM_DEVICENOTFOUND);

    CProgressAggregator steps(progress, static_cast<unsigned>(printers.size()));
    for (const SpoolerPrinter& printer : printers) {
        const std::optional<CDevNode> node = FindWsdNode(printer, PortLine::Omitted);
        if (!node)
            continue;

        ForgetCandidate();
        SetPrinter(printer);
        SetModelName(ReadPrinterData(printer, L"PrinterDriverData", L"Model").c_str());
        XV_LOG_WARNING(L"*****Firendly Nmae of the device before init = %s", m_friendlyName);
        const HRESULT hr = Init(*node, &steps);
        XV_LOG_INFO(0, L"m_sSerialNumber = %s", m_serialNumber);
        XV_RETURN_IF(m_serialNumber == id, SUCCEEDED(hr) ? S_OK : E_DM_DEVICENOTFOUND);

        ForgetCandidate();
        if (hr == E_DM_OUTOFMEMORY || !steps.NextStep())
            break;
    }
    XV_RETURN(E_DM_DEVICENOTFOUND);
}

void CWSDNetworkDevice::ForgetCandidate()
{
    Clear();
    m_friendlyName.clear();
    m_driverName.clear();
    m_supportedServices.clear();
    m_installed = true;
}

HRESULT CWSDNetworkDevice::Init(CDevNode node, IProgress*)
{
    XV_LOG_FUNCTION();
    m_installed = true;
    try {
        ci_wstring deviceIdPart;
        XV_RETURN_IF(!node.GetDeviceIDPart(deviceIdPart), E_DM_INVALIDARG);

        GetWSDSerialNumber(node);
        m_supportedServices = FindDeviceSupportedService();
        if (m_supportedServices.empty())
            m_supportedServices.emplace_back(WSD_TYPE_PRINT_DEVICE);
        XV_RETURN_IF(!node.HasDeviceID(), E_DM_INVALIDARG);

        CreateWSDFunctions();
        XV_LOG_DEBUG(L"LoadPrinterInfo succeeded");
        XV_LOG_DEBUG(L"LoadScannerInfo succeeded");
        XV_RETURN(S_OK);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

void CWSDNetworkDevice::GetWSDSerialNumber(CDevNode node)
{
    XV_LOG_FUNCTION();
    m_containerId.clear();
    node.GetEnumValue(L"ContainerID", m_containerId);
    XV_LOG_INFO(0, L"CWSDNetworkDevice::GetWSDSerialNumber m_sContainerID = %s", m_containerId);

    constexpr size_t kBraces = 2;
    if (m_containerId.size() > kBraces) {
        m_guid = ci_wstring(kGuidPrefix) + m_containerId.substr(1, m_containerId.size() - kBraces);
        m_guid.resize(std::min(m_guid.size(), kMaxGuidLength));
        XV_LOG_INFO(0, L"CWSDNetworkDevice::GetWSDSerialNumber m_sGUID = %s", m_guid);
    } else {
        m_guid = GetDeviceGUID(m_friendlyName);
        XV_LOG_INFO(0, L"Device GUID is:  %s ", m_guid);
    }

    const CLookUp lookUp(LOGF_WARNING, LOGF_ERROR);
    const auto match = lookUp.FindByGuid(m_guid);
    if (!match)
        return;
    m_online = true;
    XV_LOG_INFO(0, L"Match the GUID for m_sGUID i =%d", match->position);
    XV_LOG_INFO(0, L"Here is the GlobalIdentity szFinal = %s", m_guid);
    m_serialNumber = match->instance.GetText(PKEY_PNPX_SerialNumber).value_or(L"");
    if (const auto addresses = match->instance.GetTexts(PKEY_PNPX_IpAddress); !addresses.empty())
        m_ipAddress = ToCi(addresses.front());
    XV_LOG_WARNING(L"Here is the SN = %s", m_serialNumber);
}

ci_wstring CWSDNetworkDevice::GetDeviceGUID(const ci_wstring& friendlyName)
{
    XV_LOG_FUNCTION();
    const CLookUp lookUp(LOGF_INFO, LOGF_ERROR);
    const auto match = lookUp.FindByName(friendlyName);
    if (!match)
        return {};
    XV_LOG_INFO(0, L"Here is the Friendly name");
    ci_wstring guid = match->instance.GetText(PKEY_PNPX_GlobalIdentity).value_or(L"");
    XV_LOG_WARNING(L"Here is the GUID");
    return guid;
}

std::vector<std::wstring> CWSDNetworkDevice::FindDeviceSupportedService()
{
    XV_LOG_FUNCTION();
    const CLookUp lookUp(LOGF_INFO, LOGF_INFO);
    const auto match = lookUp.FindByGuid(m_guid);
    if (!match)
        return {};
    m_online = true;
    XV_LOG_INFO(0, L"****Here is the GlobalIdentity szFinal = %s", m_guid);

    std::vector<std::wstring> types = match->instance.GetTexts(PKEY_PNPX_Types);
    if (!types.empty())
        XV_LOG_INFO(0, L"Going to fill supportedServiceList %d ", static_cast<int>(types.size()));
    for (int index = 0; const std::wstring& type : types)
        XV_LOG_INFO(0, L"supportedServiceList %d = %s", index++, type);
    return types;
}

void CWSDNetworkDevice::CreateWSDFunctions()
{
    XV_LOG_FUNCTION();
    for (const std::wstring& type : m_supportedServices) {
        if (type == WSD_TYPE_PRINT_DEVICE)
            InitFunction(FunctionType_Print, m_friendlyName, m_driverName, m_ipAddress);
        else if (type == WSD_TYPE_SCAN_DEVICE)
            InitFunction(FunctionType_Scan, m_friendlyName, m_driverName, m_ipAddress);
    }
    InitFunction(FunctionType_REST, m_friendlyName, m_driverName, m_ipAddress);
}

bool CWSDNetworkDevice::IsInstalled() const
{
    XV_LOG_FUNCTION();
    XV_LOG_INFO(0, L"Device is installed? = %d", m_installed);
    return m_installed;
}

HRESULT CWSDNetworkDevice::Install(IProgress*)
{
    XV_LOG_FUNCTION();
    XV_RETURN(IsInstalled() ? E_DM_ALREADYINSTALLED : E_DM_NOTSUPPORTED);
}

HRESULT CWSDNetworkDevice::Uninstall(IProgress* progress, bool force)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!IsInstalled(), E_DM_DEVICENOTAVAILABLE);
    XV_RETURN_IF(progress && !progress->Refresh(), Error_Cancelled);
    try {
        const auto uninstall = [&](FunctionType type, IProgress*) {
            return type == FunctionType_Print ? UninstallPrint(force) : UninstallScan();
        };
        XV_RETURN(ForEachService({FunctionType_Print, FunctionType_Scan}, progress, uninstall));
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CWSDNetworkDevice::UninstallPrint(bool force)
{
    XV_LOG_FUNCTION();
    XV_RETURN(UninstallWSDPrint(force));
}

HRESULT CWSDNetworkDevice::UninstallScan()
{
    XV_LOG_FUNCTION();
    ClearFunction(FunctionType_Scan);
    XV_RETURN(S_OK);
}

} // namespace XVDeviceManager
