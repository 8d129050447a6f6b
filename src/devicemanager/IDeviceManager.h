#pragma once

#include "devicemanager/IDevice.h"
#include "devicemanager/IDevices.h"

#include <cstdint>

namespace XVDeviceManager {

class IDeviceDiscoveryCallback;

// Finds and opens the devices of this computer. One thread at a time may call a manager.
//
// A collection belongs to the manager and lives until it is destroyed or the manager is closed. An open device does
// not: whoever opened it closes it, and does so before closing the manager. Out-parameters are written on success only,
// and every progress and callback pointer may be null.
class IDeviceManager {
public:
    virtual std::uint64_t GetVersion() const = 0;

    // `connectionTypes` is a mask of ConnectionType bits.
    virtual HRESULT GetInstalledDevices(DWORD connectionTypes, IDevices** devices, XVUtils::IProgress* progress) = 0;
    virtual HRESULT DestroyDevices(IDevices* devices) = 0;
    virtual HRESULT DestroyDevices_Unfiltered(IDevices* devices) = 0;

    // The first installed device, attached or not, whose function of that type bears the name in any letter case. USB
    // devices come before network devices.
    virtual HRESULT OpenDevice(const wchar_t* friendlyName, FunctionType functionType, IDevice** device,
                               XVUtils::IProgress* progress) = 0;

    // `id` is a serial number, a USB printer port, a network device id, or "MYDUT" for the first device that can be
    // talked to. With `presentOnly` an unplugged USB device is not found.
    virtual HRESULT OpenDevice(const wchar_t* id, ConnectionType connectionType, IDevice** device,
                               XVUtils::IProgress* progress, bool presentOnly) = 0;

    virtual HRESULT CloseDevice(IDevice* device) = 0;

    // Network searches. `unfilteredDevices` may be null; it also receives the devices of other models.
    virtual HRESULT FindNetworkDevice(const wchar_t* address, IDevice** device, IDeviceDiscoveryCallback* callback) = 0;
    virtual HRESULT FindNetworkDevices(IDevices** devices, IDevices** unfilteredDevices,
                                       IDeviceDiscoveryCallback* callback) = 0;
    virtual HRESULT FindNetworkDevices(IDevices** devices, IDeviceDiscoveryCallback* callback) = 0;

    virtual HRESULT GetModelNameFromFriendlyName(const wchar_t* friendlyName, FunctionType functionType,
                                                 XVUtils::ci_wstring& modelName) = 0;
    virtual void RefreshDevNodeCache(XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetFriendlyNameFromSerialNumber(const XVUtils::ci_wstring& serialNumber,
                                                    ConnectionType connectionType, FunctionType functionType,
                                                    XVUtils::ci_wstring& friendlyName) = 0;

    virtual ~IDeviceManager() = default;
};

} // namespace XVDeviceManager
