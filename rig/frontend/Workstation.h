#pragma once

#include "rig/computer/NetworkPrinter.h"
#include "rig/computer/UsbPrinter.h"
#include "rig/frontend/DriverModule.h"
#include "rig/frontend/FrontEnd.h"
#include "rig/scanner/Scanner.h"

#include <optional>

namespace Rig {

enum class Link { Usb, Network };

struct WorkstationOptions {
    Link link = Link::Usb;
    ScannerOptions scanner = {};
    DWORD apartment = COINIT_MULTITHREADED;
};

// All that a scan needs: the simulated computer with the product installed, the simulated scanner attached to it, the
// driver loaded and registered, and the calling thread in a COM apartment. A process has one at a time, and those of
// different processes share nothing but the driver's registration. It must outlive the driver's objects.
class CWorkstation {
public:
    explicit CWorkstation(const WorkstationOptions& options = {});

    // Puts the first page on the platen, or all of them into the feeder.
    void Load(ScanSource source, const std::vector<Page>& pages);
    CFrontEnd OpenFrontEnd() const { return {deviceId, ioType}; }

    const XVWinApi::CComApartment apartment;
    const CProductFolder product;
    CComputer computer;
    // One of the two exists. The scanner's threads use the first, so it is declared before the scanner.
    std::optional<CUsbPrinter> usbPrinter;
    std::optional<CNetworkPrinter> networkPrinter;
    CScanner scanner;
    std::optional<CDriverModule> driver; // Reset it to unload the DLL, and emplace it to load it again.

    // What OpenScannerSession takes.
    std::wstring deviceId;
    DWORD ioType = T_DEVICE_IO_USB;

private:
    void AttachByUsb();
    void AttachByNetwork();
};

} // namespace Rig
