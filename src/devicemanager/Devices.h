#pragma once

#include "devicemanager/IDevices.h"

#include <memory>
#include <vector>

namespace XVDeviceManager {

// The base of the library's collections.
class CDevices : public IDevices {};

// A collection of one kind of record. The derived class fills it.
template <typename Record>
class CDevicesT : public CDevices {
public:
    unsigned GetCount() const override { return static_cast<unsigned>(m_devices.size()); }

    IDevice* GetDevice(unsigned index) const override
    {
        return index < m_devices.size() ? m_devices[index].get() : nullptr;
    }

    void Clear() override { m_devices.clear(); }

    HRESULT RemoveDevice(unsigned index, std::unique_ptr<IDevice>* device) override
    {
        if (index >= m_devices.size())
            return E_DM_INVALIDARG;
        if (device)
            *device = std::move(m_devices[index]);
        m_devices.erase(m_devices.begin() + static_cast<std::ptrdiff_t>(index));
        return S_OK;
    }

protected:
    std::vector<std::unique_ptr<Record>> m_devices;
};

} // namespace XVDeviceManager
