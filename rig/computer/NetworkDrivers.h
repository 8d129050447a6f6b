#pragma once

#include "rig/computer/Computer.h"
#include "rig/computer/Product.h"

namespace Rig {

inline constexpr wchar_t kNetworkPrintId[] = L"MF\\KW5172_series&WSD&IP_PRINT";
inline constexpr wchar_t kNetworkFaxId[] = L"MF\\KW5172_series&WSD&IP_FAX";
inline constexpr wchar_t kNetworkScanId[] = L"MF\\KW5172_series&WSD&IP_SCAN";

inline constexpr wchar_t kNetworkPrintDriver[] = L"QZ KW5172 Network Printer";
inline constexpr wchar_t kNetworkFaxDriver[] = L"QZ KW5172 Network Fax";
inline constexpr wchar_t kNetworkScanDriver[] = L"QZ KW5172 Network Scanner";

// Leaves the computer as the product's installer does before any network device is added: with the port monitors, and
// with driver packages that the class installer finds for the three hardware ids above.
void AddNetworkDrivers(CComputer& computer, const CProductFolder& folder);

// What those packages do for a node. A printer's "PortName" must name a port. Answers 0 or the error.
DWORD InstallNetworkDriver(CComputer& computer, const std::wstring& productFolder, CDeviceNode& node);

// Gives a printer node its driver and a queue, named `stem` or, when that is taken, a numbered form of it.
Printer& AddPrintQueue(CComputer& computer, CDeviceNode& node, const std::wstring& stem, const std::wstring& port,
                       const std::wstring& driver);

} // namespace Rig
