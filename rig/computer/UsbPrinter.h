#pragma once

#include "rig/computer/Computer.h"
#include "rig/computer/Product.h"

#include <string>

namespace Rig {

inline constexpr wchar_t kScanEventName[] = L"ScanButton";
inline constexpr GUID kScanEventGuid = {0xa6c5a715, 0x8c6e, 0x11d2, {0x97, 0x7a, 0x00, 0x00, 0xf8, 0x7a, 0x92, 0x6f}};

struct UsbPrinterOptions {
    std::wstring pipeName = {};      // The device behind the scan and REST interfaces. Without one they do not open.
    std::wstring productFolder = {}; // CProductFolder::Name. Without one the scanner's key has no "DeviceData".
    std::wstring serialNumber = {};  // By default one that no other process has.
    std::wstring usbId = kUsbId;
    bool hasInterruptPipe = true;
};

// This product's multifunction printer, plugged in and installed: a composite device with scan, print, REST, fax and
// storage interfaces, two print queues, and the scanner's still-image data. Further ones are numbered as Windows does
// it, and share the drivers. The object only names these things; they stay in the computer when it goes.
class CUsbPrinter {
public:
    explicit CUsbPrinter(CComputer& computer, const UsbPrinterOptions& options = {});

    // Any thread may call these three.
    void Unplug() const { SetPlugged(false); }
    void PlugIn() const { SetPlugged(true); }
    void RaiseInterrupt() const;

    // One of the ids below. Throws when the node has been removed.
    CDeviceNode& Node(const std::wstring& instanceId) const;

    // The scanner's key below the imaging class key, which a front end hands to StiInitialize.
    CRegistryKey ScannerKey() const { return Node(scanId).DriverKey(); }

    std::wstring serialNumber;
    std::wstring containerId;
    std::wstring friendlyName; // Of the scanner.
    std::wstring stiIndex;     // This and the scanner link are the ids that open a scanner session.
    std::wstring scannerLink;
    std::wstring printerName;
    std::wstring printerPort;
    std::wstring faxName;
    std::wstring faxPort;
    std::wstring drive;

    // The paths of the device interfaces.
    std::wstring scanPath;
    std::wstring restPath;
    std::wstring printPath;
    std::wstring faxPath;

    // The instance ids of the whole device and of the nodes that stand for its functions.
    std::wstring deviceId;
    std::wstring scanId;
    std::wstring restId;
    std::wstring printId;
    std::wstring faxId;
    std::wstring diskId;

private:
    CDeviceNode& AddInterfaceNode(const std::wstring& number, const GUID& setupClass, const std::wstring& driver);
    void AddScanner(const UsbPrinterOptions& options);
    void AddRest(const UsbPrinterOptions& options);
    CDeviceNode& AddQueue(CDeviceNode& parent, const std::wstring& hardwareId, const Printer& printer);
    void AddQueues();
    void AddStorage();
    void SetPlugged(bool plugged) const;

    CComputer& m_computer;
    std::wstring m_usbId;
    unsigned m_number = 0;   // Of the printers that were installed before this one.
    std::wstring m_nameTail; // Tells this one's names from theirs.
};

} // namespace Rig
