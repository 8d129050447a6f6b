/*
 * Assembles the simulated computer, scanner and driver for one scan. The constructor attaches the
 * scanner by the chosen link, which sets the deviceId and ioType that OpenFrontEnd passes on, and
 * loads the driver last, when the device is in place.
 */
#include "rig/frontend/Workstation.h"

#include "rig/communicator/Communicator.h"

namespace Rig {

CWorkstation::CWorkstation(const WorkstationOptions& options) : apartment(options.apartment), scanner(options.scanner)
{
    if (options.link == Link::Usb)
        AttachByUsb();
    else
        AttachByNetwork();
    driver.emplace();
}

void CWorkstation::Load(ScanSource source, const std::vector<Page>& pages)
{
    // The feeder and duplex sources both use the feeder. For the platen, an empty list throws
    // std::out_of_range.
    if (source == ScanSource::Platen)
        scanner.LoadPlaten(pages.at(0));
    else
        scanner.LoadFeeder(pages);
}

void CWorkstation::AttachByUsb()
{
    usbPrinter.emplace(computer, UsbPrinterOptions{.pipeName = scanner.PipeName(), .productFolder = product.Name()});
    deviceId = usbPrinter->stiIndex;
    scanner.SetInterruptHandler([this] { usbPrinter->RaiseInterrupt(); });
    scanner.SetPlugHandler([this](bool plugged) { plugged ? usbPrinter->PlugIn() : usbPrinter->Unplug(); });
}

void CWorkstation::AttachByNetwork()
{
    networkPrinter.emplace(computer, product,
                           NetworkPrinterOptions{.address = L"127.0.0.1:" + std::to_wstring(scanner.Port())});
    InstallCommunicator(product.Path());
    AnnounceDevice(networkPrinter->serialNumber, scanner.Port());
    deviceId = networkPrinter->stiIndex;
    ioType = T_DEVICE_IO_NETWORK;
}

} // namespace Rig
