#include "devicemanager/network/NetworkDevices.h"

#include "devicemanager/Exceptions.h"
#include "devicemanager/network/WSDNetworkDevice.h"
#include "devicemanager/network/WsdPrinters.h"
#include "utils/FileUtils.h"
#include "utils/OSVersionUtils.h"
#include "utils/SxSConfig.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

using namespace XVUtils;

CNetworkDevices::CNetworkDevices()
{
    XV_LOG_FUNCTION();
}

CNetworkDevices::~CNetworkDevices()
{
    XV_LOG_FUNCTION();
}

HRESULT CNetworkDevices::GetInstalledDevices(IProgress* progress)
{
    XV_LOG_FUNCTION();
    Clear();
    const HRESULT hr = LoadSettingsFiles(progress);
    if (COSVersionUtils::IsVistaOrLater())
        GetAllWSDInstalledDevices();
    XV_RETURN(hr);
}

HRESULT CNetworkDevices::LoadSettingsFiles(IProgress* progress)
try {
    CProgressAggregator steps(progress, 2);
    XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);
    std::vector<std::wstring> paths;
    CFileUtils::GetFilesInDirectory(GetNetworkDevicesFolder(), L"*.ini", paths);
    XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

    if (!paths.empty()) {
        CProgressAggregator files(&steps, static_cast<unsigned>(paths.size()));
        for (const std::wstring& path : paths) {
            auto device = std::make_unique<CNetworkDevice>();
            const HRESULT hr = device->InitFromFile(path, nullptr, &files);
            XV_RETURN_IF(hr == E_DM_OUTOFMEMORY || hr == Error_Cancelled, hr);
            if (SUCCEEDED(hr))
                m_devices.push_back(std::move(device));
            XV_RETURN_IF(!files.NextStep(), Error_Cancelled);
        }
    }
    return steps.NextStep() ? S_OK : Error_Cancelled;
}
XV_DM_CATCH_RETURN(E_DM_FAIL)

HRESULT CNetworkDevices::GetAllWSDInstalledDevices()
{
    XV_LOG_FUNCTION();
    const HRESULT hr = LoadWsdPrinters();
    XV_LOG_INFO(0, L"Total Dveices m_Devices = %d", GetCount());
    XV_RETURN(hr);
}

HRESULT CNetworkDevices::LoadWsdPrinters()
try {
    for (const SpoolerPrinter& printer : ListPrinters()) {
        const std::optional<CDevNode> node = FindWsdNode(printer, PortLine::Written);
        if (!node)
            continue;

        auto device = std::make_unique<CWSDNetworkDevice>();
        device->SetPrinter(printer);
        device->SetModelName(CSxSConfig::GetModelName().c_str());
        const HRESULT hr = device->Init(*node, nullptr);
        XV_RETURN_IF(hr == E_DM_OUTOFMEMORY, E_DM_DEVICENOTFOUND);

        const auto ownsThePrinter = [&](const auto& held) {
            return held->IsWsdInstall() && held->GetGUID() == device->GetGUID();
        };
        if (SUCCEEDED(hr) && std::ranges::none_of(m_devices, ownsThePrinter))
            m_devices.push_back(std::move(device));
    }
    return S_OK;
}
XV_DM_CATCH_RETURN(E_DM_FAIL)

HRESULT CNetworkDevices::AddDevice(const XVDiscovery::IDiscoveredDevice* discovered, CNetworkDevice** device,
                                   IProgress* progress, bool rejectUnsupportedModel)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!discovered || !discovered->GetGUID() || !*discovered->GetGUID(), E_DM_INVALIDARG);
    const auto rejected = [&](HRESULT hr) {
        return FAILED(hr) && (hr != E_DM_UNSUPPORTEDMODEL || rejectUnsupportedModel);
    };
    try {
        HRESULT result = S_OK;
        CNetworkDevice* record = nullptr;
        if (SUCCEEDED(FindDevice(discovered->GetGUID(), &record))) {
            const HRESULT hr = record->Init(discovered, progress);
            XV_FAIL_IF(rejected(hr), hr, L"CNetworkDevice::Init failed, err=%d", hr);
        } else {
            auto added = std::make_unique<CNetworkDevice>();
            result = added->Init(discovered, progress);
            XV_RETURN_IF(rejected(result), result);
            record = m_devices.emplace_back(std::move(added)).get();
        }
        if (device)
            *device = record;
        XV_RETURN(result);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevices::FindDevice(const wchar_t* guid, CNetworkDevice** device) const
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!guid || !*guid || !device, E_DM_INVALIDARG);
    const auto found = std::ranges::find_if(m_devices, [&](const auto& held) { return held->GetGUID() == guid; });
    XV_RETURN_IF(found == m_devices.end(), E_DM_DEVICENOTFOUND);
    *device = found->get();
    XV_RETURN(S_OK);
}

} // namespace XVDeviceManager
