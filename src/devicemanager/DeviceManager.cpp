#include "devicemanager/DeviceManager.h"

#include "devicemanager/AllDevices.h"
#include "devicemanager/DevNodeCache.h"
#include "devicemanager/Exceptions.h"
#include "devicemanager/USBDevice.h"
#include "devicemanager/discovery/DeviceDiscovery.h"
#include "devicemanager/network/WSDNetworkDevice.h"
#include "winapi/ScopeExit.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVUtils::CProgressAggregator;
using XVUtils::IProgress;

namespace XVDeviceManager {

namespace {

constexpr std::uint64_t kVersion = 1;
constexpr XVUtils::ci_wstring_view kDeviceUnderTestId = L"MYDUT";

} // namespace

CDeviceManager::CDeviceManager()
{
    XV_LOG_FUNCTION();
}

CDeviceManager::~CDeviceManager()
{
    XV_LOG_FUNCTION();
}

std::uint64_t CDeviceManager::GetVersion() const
{
    XV_LOG_FUNCTION();
    return kVersion;
}

HRESULT CDeviceManager::GetInstalledDevices(DWORD connectionTypes, IDevices** devices, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!(connectionTypes & kAllConnectionTypes) || !devices, E_DM_INVALIDARG);
    try {
        auto installed = std::make_unique<CAllDevices>();
        XV_RETURN_IF_FAILED(installed->GetInstalledDevices(connectionTypes, progress));
        *devices = m_installedCollections.Add(std::move(installed));
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CDeviceManager::DestroyDevices(IDevices* devices)
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_installedCollections.Delete(devices));
}

HRESULT CDeviceManager::DestroyDevices_Unfiltered(IDevices* devices)
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_unfilteredCollections.Delete(devices));
}

HRESULT CDeviceManager::OpenDevice(const wchar_t* friendlyName, FunctionType functionType, IDevice** device,
                                   IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!friendlyName || !*friendlyName || !device, E_DM_INVALIDARG);
    try {
        CProgressAggregator steps(progress, 1);
        XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);

        const auto bearsName = [&](IDevice& candidate) {
            IDeviceFunction* function = nullptr;
            return SUCCEEDED(candidate.GetFunction(functionType, &function)) &&
                   function->GetFriendlyName() == friendlyName;
        };
        XV_RETURN(OpenFirstInstalled(kAllConnectionTypes, bearsName, device, &steps));
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CDeviceManager::OpenDevice(const wchar_t* id, ConnectionType connectionType, IDevice** device,
                                   IProgress* progress, bool presentOnly)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!id || !*id || !device, E_DM_INVALIDARG);
    try {
        CProgressAggregator steps(progress, 1);
        XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);
        XV_RETURN_IF(id == kDeviceUnderTestId, OpenMYDUT(connectionType, device, &steps));

        switch (connectionType) {
        case ConnectionType_USB:
            XV_RETURN(OpenById<CUSBDevice>(id, device, &steps, presentOnly));
        case ConnectionType_Network: {
            const HRESULT hr = OpenById<CNetworkDevice>(id, device, &steps, presentOnly);
            XV_RETURN(hr == E_DM_DEVICENOTFOUND ? OpenById<CWSDNetworkDevice>(id, device, nullptr, presentOnly) : hr);
        }
        case ConnectionType_Stub:
            XV_RETURN(E_DM_DEVICENOTFOUND);
        default:
            XV_RETURN(E_DM_INVALIDARG);
        }
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CDeviceManager::CloseDevice(IDevice* device)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(m_openDevices.erase(device) == 0, E_DM_INVALIDARG);
    const std::unique_ptr<IDevice> takenBack(device);
    return S_OK;
}

HRESULT CDeviceManager::FindNetworkDevice(const wchar_t* address, IDevice** device, IDeviceDiscoveryCallback* callback)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!address || !*address || !device, E_DM_INVALIDARG);
    try {
        auto found = std::make_unique<CNetworkDevice>();
        XV_RETURN_IF_FAILED(CDeviceDiscovery(callback).SearchByAddress(address, found.get()));
        *device = HandOut(std::move(found));
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_NOTINITIALIZED)
}

HRESULT CDeviceManager::FindNetworkDevices(IDevices** devices, IDevices** unfilteredDevices,
                                           IDeviceDiscoveryCallback* callback)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!devices, E_DM_INVALIDARG);
    try {
        auto found = std::make_unique<CNetworkDevices>();
        auto unfiltered = unfilteredDevices ? std::make_unique<CNetworkDevices>() : nullptr;
        XV_RETURN_IF_FAILED(CDeviceDiscovery(callback).SearchByType(nullptr, found.get(), unfiltered.get()));

        IDevices* const kept = m_installedCollections.Add(std::move(found));
        XVWinApi::ScopeExit undo([&] { m_installedCollections.Delete(kept); });
        if (unfilteredDevices)
            *unfilteredDevices = m_unfilteredCollections.Add(std::move(unfiltered));
        undo.Dismiss();
        *devices = kept;
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_NOTINITIALIZED)
}

HRESULT CDeviceManager::FindNetworkDevices(IDevices** devices, IDeviceDiscoveryCallback* callback)
{
    return FindNetworkDevices(devices, nullptr, callback);
}

HRESULT CDeviceManager::GetModelNameFromFriendlyName(const wchar_t* friendlyName, FunctionType functionType,
                                                     ci_wstring& modelName)
{
    try {
        IDevice* device = nullptr;
        XV_RETURN_IF_FAILED(OpenDevice(friendlyName, functionType, &device, nullptr));
        const XVWinApi::ScopeExit close([&] { CloseDevice(device); });
        modelName = device->GetModelName();
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

void CDeviceManager::RefreshDevNodeCache(IProgress* progress)
{
    try {
        if (const auto cache = GetDevNodeCache())
            cache->RefreshMap(0, progress, true);
    } catch (const std::bad_alloc&) {
        // The cache is left empty, so the next look-up tries again.
    }
}

HRESULT CDeviceManager::GetFriendlyNameFromSerialNumber(const ci_wstring& serialNumber, ConnectionType connectionType,
                                                        FunctionType functionType, ci_wstring& friendlyName)
{
    XV_LOG_FUNCTION();
    try {
        IDevice* device = nullptr;
        XV_RETURN_IF_FAILED(OpenDevice(serialNumber.c_str(), connectionType, &device, nullptr, false));
        const XVWinApi::ScopeExit close([&] { CloseDevice(device); });

        IDeviceFunction* function = nullptr;
        XV_RETURN_IF_FAILED(device->GetFunction(functionType, &function));
        friendlyName = function->GetFriendlyName();
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CDeviceManager::OpenMYDUT(DWORD connectionTypes, IDevice** device, IProgress* progress)
{
    XV_LOG_FUNCTION();
    const auto canBeTalkedTo = [](const IDevice& candidate) {
        return candidate.HasAnyFunction({FunctionType_REST, FunctionType_Fax, FunctionType_Scan});
    };
    XV_RETURN(OpenFirstInstalled(connectionTypes, canBeTalkedTo, device, progress));
}

template <typename Predicate>
HRESULT CDeviceManager::OpenFirstInstalled(DWORD connectionTypes, Predicate isWanted, IDevice** device,
                                           IProgress* progress)
{
    CAllDevices installed;
    XV_RETURN_IF_FAILED(installed.GetInstalledDevices(connectionTypes, progress));

    for (unsigned index = 0, count = installed.GetCount(); index < count; ++index) {
        if (isWanted(*installed.GetDevice(index))) {
            std::unique_ptr<IDevice> found;
            XV_RETURN_IF_FAILED(installed.RemoveDevice(index, &found));
            *device = HandOut(std::move(found));
            return S_OK;
        }
    }
    return E_DM_DEVICENOTFOUND;
}

template <typename Record>
HRESULT CDeviceManager::OpenById(const wchar_t* id, IDevice** device, IProgress* progress, bool presentOnly)
{
    auto record = std::make_unique<Record>();
    XV_RETURN_IF_FAILED(record->Init(id, progress, presentOnly));
    *device = HandOut(std::move(record));
    return S_OK;
}

IDevice* CDeviceManager::HandOut(std::unique_ptr<IDevice> device)
{
    m_openDevices.insert(device.get());
    return device.release();
}

} // namespace XVDeviceManager
