#pragma once

// The records of the standard TCP/IP port monitor, which MinGW's headers lack.

#include <windows.h>

#include <cstddef>

// Input of the transceive command "GetConfigInfo".
struct CONFIG_INFO_DATA_1 {
    BYTE reserved[128];
    DWORD version;
};
static_assert(sizeof(CONFIG_INFO_DATA_1) == 132);

// Output of the same command. The monitor need not terminate a text that fills its field.
struct PORT_DATA_1 {
    wchar_t portName[64];
    DWORD version;
    DWORD protocol;
    DWORD size;
    DWORD reserved;
    wchar_t hostAddress[49];
    wchar_t snmpCommunity[33];
    DWORD doubleSpool;
    wchar_t queue[33];
    wchar_t ipAddress[16];
    BYTE padding[540];
    DWORD portNumber;
    DWORD snmpEnabled;
    DWORD snmpDeviceIndex;
};
static_assert(sizeof(PORT_DATA_1) == 964);
static_assert(offsetof(PORT_DATA_1, hostAddress) == 144 && offsetof(PORT_DATA_1, ipAddress) == 378);
