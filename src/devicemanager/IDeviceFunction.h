#pragma once

#include "utils/CiString.h"

#include <cstdint>

namespace XVDeviceManager {

enum FunctionType : std::uint32_t {
    FunctionType_REST = 1,
    FunctionType_Fax = 2,
    FunctionType_Scan = 3,
    FunctionType_Print = 4,
    FunctionType_Storage = 5,
    FunctionType_Reserved = 6, // A valid index that no device fills.
};

// One function of a device. It belongs to the device's record and dies at that record's next Refresh.
class IDeviceFunction {
public:
    virtual FunctionType GetFunctionType() const = 0;
    virtual const XVUtils::ci_wstring& GetFriendlyName() const = 0;
    virtual const XVUtils::ci_wstring& GetDriverName() const = 0;

    // What a connection opens: a device-interface path on USB, the IP address (for REST perhaps with a port) on the
    // network.
    virtual const XVUtils::ci_wstring& GetAddress() const = 0;

    virtual ~IDeviceFunction() = default;

    // A null pointer counts as an empty text.
    virtual void Init(const wchar_t* friendlyName, const wchar_t* driverName, const wchar_t* address) = 0;

    // Empties the three texts and keeps the type.
    virtual void Clear() = 0;
};

} // namespace XVDeviceManager
