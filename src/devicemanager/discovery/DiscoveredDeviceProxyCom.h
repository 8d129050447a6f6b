#pragma once

#include "devicemanager/discovery/DiscoveredDevice.h"
#include "devicemanager/discovery/DiscoveryObj.h"
#include "winapi/Com.h"

namespace XVDiscoveryProxyCom {

// A copy of the record that came with an event.
class CDiscoveredDeviceProxyCom final : public XVDiscovery::CDiscoveredDevice {
public:
    explicit CDiscoveredDeviceProxyCom(const DISCOVERED_DEVICE_INFO& info)
        : m_furtherText(XVWinApi::FromBstr(info.furtherText))
    {
        m_guid = XVWinApi::FromBstr(info.guid);
        m_mac = XVWinApi::FromBstr(info.mac);
        m_hostName = XVWinApi::FromBstr(info.hostName);
        m_ipAddress = XVWinApi::FromBstr(info.ipAddress);
        m_manufacturer = XVWinApi::FromBstr(info.manufacturer);
        m_modelName = XVWinApi::FromBstr(info.modelName);
        m_serialNumber = XVWinApi::FromBstr(info.serialNumber);
        m_services = info.services;
        m_networkType = info.networkType;
    }

private:
    std::wstring m_furtherText;
};

} // namespace XVDiscoveryProxyCom
