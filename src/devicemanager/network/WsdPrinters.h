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

// The device node of a printer that Windows installed through WSD for a device of this product; nothing for any other.
std::optional<CDevNode> FindWsdNode(const SpoolerPrinter& printer);

// Empty when the value cannot be read.
XVUtils::ci_wstring ReadPrinterData(const SpoolerPrinter& printer, const wchar_t* key, const wchar_t* name);

} // namespace XVDeviceManager
