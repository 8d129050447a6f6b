#pragma once

#include "devicemanager/IDevice.h"

#include <memory>

namespace XVDeviceManager {

// An indexed list of device records, which it owns until it hands one over. One thread at a time may call it.
class IDevices {
public:
    virtual unsigned GetCount() const = 0;

    // Null when the index is not below the count. The record stays the collection's.
    virtual IDevice* GetDevice(unsigned index) const = 0;

    virtual ~IDevices() = default;

    // Clears the collection and fills it. What was found before a failure stays in it.
    virtual HRESULT GetInstalledDevices(XVUtils::IProgress* progress) = 0;

    virtual void Clear() = 0;

    // Hands one record over, or deletes it when `device` is null. Later records move down by one.
    virtual HRESULT RemoveDevice(unsigned index, std::unique_ptr<IDevice>* device) = 0;
};

} // namespace XVDeviceManager
