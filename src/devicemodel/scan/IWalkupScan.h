#pragma once

#include "devicemodel/scan/WalkupScanTypes.h"
#include "utils/Disposable.h"

namespace XVUtils {
class IProgress;
}

namespace XVDeviceModel {

// This computer as a destination for scans started at the device's front panel. The subscription lives on the device:
// releasing the object does not end it, and a later object finds it again by the computer's name.
// Any thread may call, also at the same time as another. progress may be null; event types are EWalkupScanEventType.
class IWalkupScan : public virtual IDisposable {
public:
    // Posts a new destination, without looking for an earlier one.
    virtual HRESULT Subscribe(XVUtils::IProgress* progress) = 0;
    // Like every operation that needs the destination, E_KCM_NOT_SUBSCRIBED when the device lists none.
    virtual HRESULT Unsubscribe(XVUtils::IProgress* progress) = 0;
    virtual HRESULT IsSubscribed(bool* subscribed, XVUtils::IProgress* progress) = 0;

    virtual HRESULT WaitForScanEvent(bool* received, DWORD timeoutMs, DWORD* eventType,
                                     XVUtils::IProgress* progress) = 0;
    // Looks at the event table only if it has changed since Subscribe or the last look.
    virtual HRESULT IsNewScanEventReceived(bool* received, DWORD* eventType) = 0;
    // Looks at the event table as it stands, and does not count as a look.
    virtual HRESULT IsScanEventReceived(bool* received, DWORD* eventType) = 0;

    virtual HRESULT GetSubscriptionInfo(WalkupScanClientInfo* info, XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetWalkupScanSettings(WalkupScanSettings* settings, XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetWalkupScanClients(WalkupScanClients* clients, XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetWalkupScanCaps(WalkupScanCaps* caps, XVUtils::IProgress* progress) = 0;

    // Raises the connection's time-outs to at least these values, until the object is released.
    virtual HRESULT OpenSession(DWORD openTimeoutMs, DWORD readTimeoutMs, DWORD writeTimeoutMs,
                                XVUtils::IProgress* progress) = 0;
    virtual HRESULT CloseSession() = 0;
};

} // namespace XVDeviceModel
