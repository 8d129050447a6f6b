#pragma once

#include "utils/IniFile.h"

#include <string>

namespace XVUtils {

// The product folder and the values of its "config.ini". The file's place is fixed by the first read, and a value that
// is not empty is kept until unload. Any thread may call, and a returned text never changes.
class CSxSConfig {
public:
    // The product folder becomes QZ\<name> under the program files folder. An empty name changes nothing.
    static void SetSxSProductFolder(const std::wstring& name);

    // Unless it was set, the parent of the host executable's folder.
    static const std::wstring& GetSxSProductFolder();

    static IIniFile* _GetIniFile();

    static const std::wstring& GetModelName();
    static const std::wstring& GetHardwareID();
    static const std::wstring& GetUSBID();
    static const std::wstring& GetDataFolder();

    // The outside COM servers, each by its class id in braces or by its ProgID.
    static const std::wstring& GetDiscoveryObj();
    static const std::wstring& GetCommunicationObj();
    static const std::wstring& GetPortMonitorDiscoveryObj();
    static const std::wstring& GetPortMonitorCommunicationObj();
};

} // namespace XVUtils
