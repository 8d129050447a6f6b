#pragma once

#include <string>

namespace XVUtils {

// What identifies a device.
class CXVDeviceID {
public:
    CXVDeviceID();
    virtual ~CXVDeviceID();

    std::wstring modelName;
    std::wstring serialNumber;
    int connectionType = 0;
};

} // namespace XVUtils
