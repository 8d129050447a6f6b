#pragma once

#include "devicemanager/Devices.h"
#include "devicemanager/USBDevice.h"

namespace XVDeviceManager {

// The installed USB devices of the configured model, attached or not.
class CUSBDevices final : public CDevicesT<CUSBDevice> {
public:
    CUSBDevices();
    ~CUSBDevices() override;

    HRESULT GetInstalledDevices(XVUtils::IProgress* progress) override;

private:
    HRESULT AddDevices(const DevNodeList& nodes, XVUtils::IProgress& progress);
};

} // namespace XVDeviceManager
