#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace XVUtils {

class CPrintUtils {
public:
    // An unknown port is S_OK and leaves the name as it was.
    static HRESULT GetMonitorNameFromPortName(const std::wstring& portName, std::wstring& monitorName);

    // Whether the id, after its enumerator, is the configured hardware id.
    static bool IsThisMydevice(std::wstring_view deviceId);
};

} // namespace XVUtils
