#pragma once

#include "utils/CiString.h"

namespace XVDeviceManager {

// Where a printer port sends its jobs. Either may be empty.
struct PortAddresses {
    XVUtils::ci_wstring primary; // IPv4, or IPv6 when the port's host name resolves to nothing else
    XVUtils::ci_wstring ipv6;
};

// Asks the registry, then the port's monitor, then DNS. A source that fails only has nothing to add.
PortAddresses FindPortAddresses(const XVUtils::ci_wstring& portName);

} // namespace XVDeviceManager
