#pragma once

#include "devicemanager/DeviceService.h"
#include "devicemanager/IDevice.h"

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

namespace XVDeviceManager {

// What the library itself, unlike its clients, may do to a device record.
class CDevice {
public:
    virtual ~CDevice() = default;

    // Fills the record from the device's id. `presentOnly` matters to USB devices alone.
    virtual HRESULT Init(const wchar_t* id, XVUtils::IProgress* progress, bool presentOnly) = 0;

    virtual void Clear() = 0;
    virtual void ClearFunctions() = 0;
    virtual bool HasAnyFunction() const = 0;
};

// The data and the operations that all kinds of device share. `Interface` is IUSBDevice or INetworkDevice.
template <typename Interface>
class CDeviceT : public CDevice, public Interface {
public:
    void Clear() override
    {
        m_modelName.clear();
        m_serialNumber.clear();
        m_containerId.clear();
        m_hasBadDevNode = false;
        ClearFunctions();
    }

    void ClearFunctions() override { m_functions = {}; }

    bool HasAnyFunction() const override
    {
        return std::ranges::any_of(m_functions, [](const auto& function) { return function != nullptr; });
    }

    bool HasFunction(FunctionType type) const override { return FindFunction(type) != nullptr; }

    bool HasAnyFunction(const std::vector<FunctionType>& types) const override
    {
        return std::ranges::any_of(types, [this](FunctionType type) { return HasFunction(type); });
    }

    bool HasBadDevNode() const override { return m_hasBadDevNode; }
    bool HasDevNodeWithoutDriver() const override { return m_hasDevNodeWithoutDriver; }
    const XVUtils::ci_wstring& GetModelName() const override { return m_modelName; }
    const XVUtils::ci_wstring& GetSerialNumber() const override { return m_serialNumber; }
    const XVUtils::ci_wstring& GetContainerID() const override { return m_containerId; }

    HRESULT QueryBluetoothDevice(IBluetoothDevice** device) override { return Query(device); }
    HRESULT QueryNetworkDevice(INetworkDevice** device) override { return Query(device); }
    HRESULT QueryUSBDevice(IUSBDevice** device) override { return Query(device); }

    HRESULT GetFunction(FunctionType type, IDeviceFunction** function) override
    {
        if (!function)
            return E_DM_INVALIDARG;
        if (!HasFunction(type))
            return HasAnyFunction() ? E_DM_NOTSUPPORTED : E_DM_DEVICENOTAVAILABLE;
        *function = FindFunction(type);
        return S_OK;
    }

    bool GetSecureConnection() const override { return m_secureConnection; }
    void SetSecureConnection(bool secure) override { m_secureConnection = secure; }
    bool IsWSDDevice() const override { return false; }

protected:
    // Null when the device lacks the function.
    IDeviceFunction* FindFunction(FunctionType type) const
    {
        return type < m_functions.size() ? m_functions[type].get() : nullptr;
    }

    // Takes the place of a function of the same type.
    void SetFunction(FunctionType type, const XVUtils::ci_wstring& friendlyName, const XVUtils::ci_wstring& driverName,
                     const XVUtils::ci_wstring& address)
    {
        auto function = std::make_unique<CDeviceFunction>(type);
        function->Init(friendlyName.c_str(), driverName.c_str(), address.c_str());
        m_functions.at(type) = std::move(function);
    }

    XVUtils::ci_wstring m_modelName;
    XVUtils::ci_wstring m_serialNumber;
    XVUtils::ci_wstring m_containerId;
    std::array<std::unique_ptr<IDeviceFunction>, FunctionType_Reserved + 1> m_functions; // By type; 0 stays null.
    bool m_hasBadDevNode = false;
    bool m_secureConnection = false;
    bool m_hasDevNodeWithoutDriver = false;

private:
    template <typename Wanted>
    HRESULT Query(Wanted** device)
    {
        if (!device)
            return E_DM_INVALIDARG;
        if constexpr (std::is_same_v<Wanted, Interface>) {
            *device = this;
            return S_OK;
        } else {
            return E_DM_NOINTERFACE;
        }
    }
};

} // namespace XVDeviceManager
