#pragma once

#include "devicemanager/IDevice.h"

namespace XVDeviceManager {

// A caller's view of a network search. The calls come one at a time while the search runs, perhaps on another thread.
// The devices belong to whoever gets the search's result.
class IDeviceDiscoveryCallback {
public:
    virtual void OnAddDevice(IDevice* device) = 0;
    virtual void OnRemoveDevice(IDevice* device) = 0;

    // The search has ended with at least one device, or without any.
    virtual void OnSearchComplete() = 0;
    virtual void OnSearchFailed(HRESULT result) = 0;

    // False stops the search. The format, null for none, and its arguments are a message for the user.
    virtual bool OnSearchProgress(double percent, const wchar_t* format, ...) = 0;

protected:
    ~IDeviceDiscoveryCallback() = default;
};

} // namespace XVDeviceManager
