#pragma once

#include "devicemanager/IDeviceManager.h"
#include "devicemanager/OwnedSet.h"

#include <memory>
#include <set>

namespace XVDeviceManager {

class CDeviceManager final : public IDeviceManager {
public:
    CDeviceManager();
    ~CDeviceManager() override;

    std::uint64_t GetVersion() const override;
    HRESULT GetInstalledDevices(DWORD connectionTypes, IDevices** devices, XVUtils::IProgress* progress) override;
    HRESULT DestroyDevices(IDevices* devices) override;
    HRESULT DestroyDevices_Unfiltered(IDevices* devices) override;
    HRESULT OpenDevice(const wchar_t* friendlyName, FunctionType functionType, IDevice** device,
                       XVUtils::IProgress* progress) override;
    HRESULT OpenDevice(const wchar_t* id, ConnectionType connectionType, IDevice** device, XVUtils::IProgress* progress,
                       bool presentOnly) override;
    HRESULT CloseDevice(IDevice* device) override;
    HRESULT FindNetworkDevice(const wchar_t* address, IDevice** device, IDeviceDiscoveryCallback* callback) override;
    HRESULT FindNetworkDevices(IDevices** devices, IDevices** unfilteredDevices,
                               IDeviceDiscoveryCallback* callback) override;
    HRESULT FindNetworkDevices(IDevices** devices, IDeviceDiscoveryCallback* callback) override;
    HRESULT GetModelNameFromFriendlyName(const wchar_t* friendlyName, FunctionType functionType,
                                         XVUtils::ci_wstring& modelName) override;
    void RefreshDevNodeCache(XVUtils::IProgress* progress) override;
    HRESULT GetFriendlyNameFromSerialNumber(const XVUtils::ci_wstring& serialNumber, ConnectionType connectionType,
                                            FunctionType functionType, XVUtils::ci_wstring& friendlyName) override;

private:
    HRESULT OpenMYDUT(DWORD connectionTypes, IDevice** device, XVUtils::IProgress* progress);

    template <typename Predicate>
    HRESULT OpenFirstInstalled(DWORD connectionTypes, Predicate isWanted, IDevice** device,
                               XVUtils::IProgress* progress);

    template <typename Record>
    HRESULT OpenById(const wchar_t* id, IDevice** device, XVUtils::IProgress* progress, bool presentOnly);

    IDevice* HandOut(std::unique_ptr<IDevice> device);

    std::set<IDevice*> m_openDevices; // Each belongs to whoever opened it, until CloseDevice takes it back.
    TOwnedSet<IDevices> m_installedCollections;
    TOwnedSet<IDevices> m_unfilteredCollections;
};

} // namespace XVDeviceManager
