#pragma once

#include "devicemanager/Devices.h"
#include "devicemanager/network/NetworkDevice.h"

namespace XVDeviceManager {

// The network devices that are installed on this computer, or those that a search has found.
class CNetworkDevices final : public CDevicesT<CNetworkDevice> {
public:
    CNetworkDevices();
    ~CNetworkDevices() override;

    // One device for each settings file of this model, and then the WSD printers that have none.
    HRESULT GetInstalledDevices(XVUtils::IProgress* progress) override;

    // Appends the WSD printers of this product, except those that a held device has installed.
    HRESULT GetAllWSDInstalledDevices();

    // A device that is held already is brought up to date. `device` may be null; the record stays the collection's. A
    // new device of another model gives E_DM_UNSUPPORTEDMODEL even when it is kept.
    HRESULT AddDevice(const XVDiscovery::IDiscoveredDevice* discovered, CNetworkDevice** device,
                      XVUtils::IProgress* progress, bool rejectUnsupportedModel);

    HRESULT FindDevice(const wchar_t* guid, CNetworkDevice** device) const;

private:
    HRESULT LoadSettingsFiles(XVUtils::IProgress* progress);
    HRESULT LoadWsdPrinters();
};

} // namespace XVDeviceManager
