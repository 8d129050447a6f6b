#pragma once

#include "rig/computer/Product.h"

#include <windows.h>

#include <string>

namespace Rig {

// What a device on the simulated network says of itself. By default it is one of this product.
struct LanDevice {
    static constexpr DWORD kPrint = 0x01;
    static constexpr DWORD kScan = 0x02;
    static constexpr DWORD kRest = 0x10;
    static constexpr DWORD kFax = 0x20;

    std::wstring serialNumber = {};
    std::wstring guid = {};
    std::wstring mac = {};
    std::wstring hostName = {};
    std::wstring ipAddress = {};
    std::wstring manufacturer = L"QZ";
    std::wstring modelName = L"KW5172 series";
    std::wstring hardwareId = kHardwareId;
    DWORD services = kPrint | kScan | kRest | kFax;
    DWORD networkType = 1;

    // Devices of different numbers share nothing but the model. Each has an address on the loopback subnet.
    static LanDevice Numbered(unsigned number);

    // The GUID in the form in which Windows groups the device's nodes.
    std::wstring ContainerId() const;
};

} // namespace Rig
