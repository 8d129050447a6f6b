#pragma once

#include "devicemanager/discovery/DiscoveryClient.h"
#include "devicemanager/discovery/IDeviceDiscoveryCallback.h"

#include <atomic>

namespace XVDeviceManager {

class CNetworkDevice;
class CNetworkDevices;

// Runs network searches, one at a time, and turns their events into device records. A search succeeds when it has
// taken at least one device; otherwise its result is the last failure, or E_DM_DEVICENOTFOUND. It owns nothing that it
// is given, and the calling thread must be in a COM apartment.
class CDeviceDiscovery final : public CDiscoveryClient {
public:
    // The callback may be null.
    explicit CDeviceDiscovery(IDeviceDiscoveryCallback* callback);
    ~CDeviceDiscovery() override;

    // Initialise the target from the device that answers. A target with a GUID accepts that device alone.
    HRESULT SearchById(const wchar_t* id, CNetworkDevice* target);
    HRESULT SearchByAddress(const wchar_t* address, CNetworkDevice* target);

    // A null type finds every device. `unfiltered`, which may be null, also gets the devices of other models.
    HRESULT SearchByType(const wchar_t* type, CNetworkDevices* devices, CNetworkDevices* unfiltered);

    void Add(XVDiscovery::IDiscoveredDevice* device, DWORD reserved) override;
    void Remove(XVDiscovery::IDiscoveredDevice* device, DWORD reserved) override;
    void SearchComplete(DWORD reserved) override;
    void SearchFailed(XVDiscovery::DiscoveryCode code, DWORD reserved) override;
    bool SearchProgress(BYTE percent, DWORD reserved) override;

private:
    class CSearch;
    class CSearchById;
    class CSearchByAddress;
    class CSearchByType;

    HRESULT Run(const CSearch& search, CNetworkDevice* target, CNetworkDevices* devices, CNetworkDevices* unfiltered);
    bool FitsTarget(const XVDiscovery::IDiscoveredDevice& device) const;
    CNetworkDevice* FindRecord(const XVDiscovery::IDiscoveredDevice& device) const;
    HRESULT Take(const XVDiscovery::IDiscoveredDevice& device, CNetworkDevice*& taken);
    void ReportEnd() const;

    IDeviceDiscoveryCallback* const m_callback;
    CNetworkDevice* m_target = nullptr;
    CNetworkDevices* m_devices = nullptr;
    CNetworkDevices* m_unfiltered = nullptr;
    std::atomic<HRESULT> m_result = E_DM_DEVICENOTFOUND;
};

} // namespace XVDeviceManager
