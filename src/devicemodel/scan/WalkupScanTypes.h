#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The vocabulary of scans started at the device's front panel. Enumerations count the schema's texts from 1.
namespace XVDeviceModel {

enum EPlex : DWORD {
    ePlex_Unknown,
    ePlex_Simplex,
    ePlex_Duplex,
    ePlex_ManualDuplex,
};

enum ELinkType : DWORD {
    eLinkType_USB = 1,
    eLinkType_Network,
};

enum EWalkupScanEventType : DWORD {
    Event_Unknown,
    Event_HostSelected, // the user has picked this computer but not yet asked for a scan
    Event_ScanRequested,
    Event_ScanNewPageRequested,
    Event_ScanPagesComplete,
};

// All zero for a device of the first generation, which has no such document.
struct WalkupScanCaps {
    DWORD MaxNetworkDestinations = 0;
    bool SupportsMultiItemScanFromPlaten = false;
    double UserActionTimeout = 0;
};

// What the user chose at the panel.
struct WalkupScanSettings {
    std::wstring Shortcut;
    EPlex Plex = ePlex_Unknown;
};

// One destination, as the device lists it.
struct WalkupScanClientInfo {
    std::wstring ResourceURI;
    std::wstring Name;
    std::wstring Hostname;
    ELinkType LinkType = eLinkType_Network;
    WalkupScanSettings Settings;
};

struct WalkupScanClients {
    std::vector<WalkupScanClientInfo> Clients;
    DWORD NumLocalClients = 0;
    DWORD NumNetworkClients = 0;
    DWORD MaxNetworkDestinations = 0;
};

} // namespace XVDeviceModel
