#pragma once

#include "devicemanager/DevNode.h"

#include <optional>
#include <vector>

namespace XVDeviceManager {

struct SpoolerPrinter {
    XVUtils::ci_wstring name;
    XVUtils::ci_wstring portName;
};

// The local printers and the connections, in the spooler's order; none when it cannot list them.
std::vector<SpoolerPrinter> ListPrinters();

// Whether a look-up for a WSD printer writes a line that says if the printer's port is a WSD port.
enum class PortLine { Written, Omitted };

// The device node of a printer that Windows installed through WSD for a device of this product; nothing for any other.
std::optional<CDevNode> FindWsdNode(const SpoolerPrinter& printer, PortLine portLine);

// Empty when the value cannot be read.
XVUtils::ci_wstring ReadPrinterData(const SpoolerPrinter& printer, const wchar_t* key, const wchar_t* name);

} // namespace XVDeviceManager
