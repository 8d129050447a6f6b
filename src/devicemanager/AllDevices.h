#pragma once

#include "devicemanager/Devices.h"
#include "devicemanager/USBDevices.h"
#include "devicemanager/network/NetworkDevices.h"

#include <array>

namespace XVDeviceManager {

// The collections of each connection type under one index, USB devices first.
class CAllDevices final : public CDevices {
public:
    CAllDevices();
    ~CAllDevices() override;
    CAllDevices(const CAllDevices&) = delete;
    CAllDevices& operator=(const CAllDevices&) = delete;

    unsigned GetCount() const override;
    IDevice* GetDevice(unsigned index) const override;
    HRESULT GetInstalledDevices(XVUtils::IProgress* progress) override;
    void Clear() override;
    HRESULT RemoveDevice(unsigned index, std::unique_ptr<IDevice>* device) override;

    // `connectionTypes` is a mask of ConnectionType bits.
    HRESULT GetInstalledDevices(DWORD connectionTypes, XVUtils::IProgress* progress);

private:
    struct Member {
        ConnectionType type;
        IDevices& devices;
    };

    // The collection that holds the record, whose index there `index` becomes. Null when it is out of range.
    IDevices* FindHolder(unsigned& index) const;

    CUSBDevices m_usbDevices;
    CNetworkDevices m_networkDevices;
    const std::array<Member, 2> m_members = {
        {{ConnectionType_USB, m_usbDevices}, {ConnectionType_Network, m_networkDevices}}};
};

} // namespace XVDeviceManager
