#pragma once

#include "devicemanager/discovery/DiscoveryLib.h"

#include <string>

namespace XVDiscovery {

// A discovered device that holds its own texts; a derived class fills them.
class CDiscoveredDevice : public IDiscoveredDevice {
public:
    const wchar_t* GetGUID() const override { return m_guid.c_str(); }
    const wchar_t* GetMAC() const override { return m_mac.c_str(); }
    const wchar_t* GetHostName() const override { return m_hostName.c_str(); }
    const wchar_t* GetIPAddress() const override { return m_ipAddress.c_str(); }
    const wchar_t* GetManufacturer() const override { return m_manufacturer.c_str(); }
    const wchar_t* GetModelName() const override { return m_modelName.c_str(); }
    const wchar_t* GetSerialNumber() const override { return m_serialNumber.c_str(); }
    DWORD GetServices() const override { return m_services; }
    DWORD GetNetworkType() const override { return m_networkType; }

protected:
    std::wstring m_guid;
    std::wstring m_mac;
    std::wstring m_hostName;
    std::wstring m_ipAddress;
    std::wstring m_manufacturer;
    std::wstring m_modelName;
    std::wstring m_serialNumber;
    DWORD m_services = 0;
    DWORD m_networkType = 0;
};

} // namespace XVDiscovery
