#pragma once

#include "rig/computer/Computer.h"

namespace Rig {

// The port monitors that a network printer meets. Like real ones they refuse input of the wrong size, change nothing
// for a caller without the right to administer, and keep a port that a printer uses. Each is added once only.

// The product's own monitor for that model. Answers its name. A port's key holds "SerialNumber" and "ModelName".
std::wstring AddDiscoveryMonitor(CComputer& computer, const std::wstring& modelName);

void AddLocalPortMonitor(CComputer& computer);

// A port of Windows' TCP/IP monitor, which tells its addresses through "GetConfigInfo". A text that fills its field is
// not terminated.
void AddStandardTcpIpPort(CComputer& computer, const std::wstring& port, const std::wstring& hostAddress,
                          const std::wstring& ipAddress);

// A port of the maker's TCP/IP monitor, which has no commands. Answers the key that holds the port's addresses.
CRegistryKey AddMakerTcpIpPort(CComputer& computer, const std::wstring& port);

CRegistryKey PortKey(CComputer& computer, const std::wstring& monitor, const std::wstring& port);

} // namespace Rig
