#pragma once

#include "rig/computer/Computer.h"
#include "rig/computer/Product.h"

namespace Rig {

struct NetworkPrinterOptions {
    std::wstring address = L"127.0.0.1"; // May carry a port.
    std::wstring serialNumber = {};      // By default one that no other process has.
};

// This product's multifunction printer, installed as a network device through the discovery port monitor: its print,
// fax and scanner nodes, two ports and queues, and its settings file.
//
//     Rig::CNetworkPrinter printer(computer, folder, {.address = L"127.0.0.1:" + std::to_wstring(port)});
//
// The object only names these things; they stay in the computer and the folder when it goes.
class CNetworkPrinter {
public:
    CNetworkPrinter(CComputer& computer, const CProductFolder& folder, const NetworkPrinterOptions& options = {});

    // The scanner's key below the imaging class key.
    CRegistryKey ScannerKey() const;

    // A value of the settings file.
    std::wstring Setting(const wchar_t* section, const wchar_t* key) const;
    void ChangeSetting(const wchar_t* section, const wchar_t* key, const std::wstring& value) const;

    std::wstring serialNumber;
    std::wstring guid;
    std::wstring mac;
    std::wstring hostName;
    std::wstring settingsFile;
    std::wstring friendlyName; // Of the scanner.
    std::wstring stiIndex;     // The id that opens a scanner session.
    std::wstring printerName;
    std::wstring faxName;

    // The instance ids of the nodes.
    std::wstring printId;
    std::wstring faxId;
    std::wstring scanId;

private:
    CDeviceNode& AddNode(const std::wstring& deviceName, const wchar_t* hardwareId) const;
    std::wstring AddPrinterNode(const wchar_t* hardwareId, const std::wstring& port, std::wstring& queueName) const;
    void AddScannerNode(const CProductFolder& folder, const std::wstring& address);
    void WriteSettings(const std::wstring& address) const;

    CComputer& m_computer;
};

} // namespace Rig
