#pragma once

#include "devicemanager/IDeviceFunction.h"
#include "devicemanager/Results.h"
#include "utils/CiString.h"
#include "utils/Progress.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace XVDeviceManager {

class IBluetoothDevice;
class INetworkDevice;
class IUSBDevice;

// The values are bits, so that they can also be joined to a mask.
enum ConnectionType : std::uint32_t {
    ConnectionType_USB = 1,
    ConnectionType_Network = 2,
    ConnectionType_Stub = 4,
};

inline constexpr DWORD kAllConnectionTypes = ConnectionType_USB | ConnectionType_Network | ConnectionType_Stub;

enum NetworkType : std::uint32_t {
    NetworkType_Unknown = 0,
    NetworkType_Ethernet = 1,
    NetworkType_Wireless = 2,
};

// The record of one device. It has no lock: one thread at a time may call it. References and function pointers that it
// hands out stay valid until it is refreshed or deleted. Every progress pointer may be null.
class IDevice {
public:
    virtual bool IsInstalled() const = 0;
    virtual bool IsOnline() const = 0;
    virtual bool HasFunction(FunctionType type) const = 0;
    virtual bool HasAnyFunction(const std::vector<FunctionType>& types) const = 0;
    virtual bool HasBadDevNode() const = 0;
    virtual bool HasDevNodeWithoutDriver() const = 0;

    virtual const XVUtils::ci_wstring& GetModelName() const = 0;
    virtual const XVUtils::ci_wstring& GetSerialNumber() const = 0;
    virtual const XVUtils::ci_wstring& GetContainerID() const = 0;
    virtual ConnectionType GetConnectionType() const = 0;

    // The same record seen through another interface, or E_DM_NOINTERFACE. No reference is counted.
    virtual HRESULT QueryBluetoothDevice(IBluetoothDevice** device) = 0;
    virtual HRESULT QueryNetworkDevice(INetworkDevice** device) = 0;
    virtual HRESULT QueryUSBDevice(IUSBDevice** device) = 0;

    // E_DM_NOTSUPPORTED when the device has other functions only, E_DM_DEVICENOTAVAILABLE when it has none at all.
    virtual HRESULT GetFunction(FunctionType type, IDeviceFunction** function) = 0;

    virtual HRESULT Refresh(XVUtils::IProgress* progress) = 0;
    virtual HRESULT Install(XVUtils::IProgress* progress) = 0;
    virtual HRESULT Uninstall(XVUtils::IProgress* progress, bool force) = 0;

    // Whether a network connection is to use the secure port. Refresh leaves it alone.
    virtual bool GetSecureConnection() const = 0;
    virtual void SetSecureConnection(bool secure) = 0;

    virtual bool IsWSDDevice() const = 0;

    virtual ~IDevice() = default;
};

class IUSBDevice : public IDevice {
public:
    virtual const XVUtils::ci_wstring& GetDevNodeInstanceID() const = 0;

    // In the order in which the last Refresh found them.
    virtual const std::vector<XVUtils::ci_wstring>& GetBadDevNodeInstanceIDList() const = 0;
};

class INetworkDevice : public IDevice {
public:
    virtual const XVUtils::ci_wstring& GetIPAddress() const = 0;
    virtual const XVUtils::ci_wstring& GetHostName() const = 0;
    virtual const XVUtils::ci_wstring& GetGUID() const = 0;
    virtual const XVUtils::ci_wstring& GetMAC() const = 0;
    virtual NetworkType GetNetworkType() const = 0;

    // An installed device writes these three to its settings file.
    virtual HRESULT SetIPAddress(const wchar_t* address) = 0;
    virtual HRESULT SetHostName(const wchar_t* hostName) = 0;
    virtual void SetMulticastEnabled(bool enabled) = 0;
    virtual bool GetMulticastEnabled() const = 0;

    virtual void SetDefaultToSearchByIP(bool searchByIP) = 0;
    virtual bool GetDefaultToSearchByIP() const = 0;
    virtual void SetDeviceOption(bool option) = 0;
    virtual bool GetDeviceOption() const = 0;
};

} // namespace XVDeviceManager
