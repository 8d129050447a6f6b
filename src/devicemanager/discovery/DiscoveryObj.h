#pragma once

// The contract of the outside COM server that searches the network.

#include <windows.h>

#include <oleauto.h>

#include <cstddef>

// The class that is used when the product configuration names none.
inline constexpr CLSID CLSID_DiscoveryObj = {
    0x7d3f61a4, 0x2c58, 0x4b9e, {0x9a, 0x17, 0x5e, 0xc0, 0x83, 0xd4, 0x6b, 0x21}};

// A search returns when it has ended, and has delivered all its events by then.
struct IDiscoveryObj : IUnknown {
    STDMETHOD(Reserved1)() = 0;
    STDMETHOD(Reserved2)() = 0;
    STDMETHOD(Reserved3)() = 0;
    STDMETHOD(Reserved4)() = 0;
    STDMETHOD(SearchById)(BSTR id) = 0;
    STDMETHOD(SearchByAddress)(BSTR address) = 0;
    STDMETHOD(SearchByType)(BSTR type) = 0;
};

// The object's outgoing dispatch interface.
struct IDiscoveryObjEvents : IDispatch {};

enum DiscoveryEvent : DISPID {
    DiscoveryEvent_Add = 1,            // VT_RECORD: DISCOVERED_DEVICE_INFO
    DiscoveryEvent_Remove = 2,         // VT_RECORD: DISCOVERED_DEVICE_INFO
    DiscoveryEvent_SearchComplete = 3, // no argument
    DiscoveryEvent_SearchFailed = 4,   // VT_UINT: a discovery code
    DiscoveryEvent_SearchProgress = 5, // VT_UI1: percent; answers VT_BOOL, false to stop
};

struct DISCOVERED_DEVICE_INFO {
    DWORD reserved;
    DWORD services;
    DWORD networkType;
    BSTR furtherText;
    BSTR guid;
    BSTR mac;
    BSTR hostName;
    BSTR ipAddress;
    BSTR manufacturer;
    BSTR modelName;
    BSTR serialNumber;
};
static_assert(sizeof(void*) != 4 ||
              (offsetof(DISCOVERED_DEVICE_INFO, guid) == 16 && sizeof(DISCOVERED_DEVICE_INFO) == 44));

__CRT_UUID_DECL(IDiscoveryObj, 0x7d3f61a5, 0x2c58, 0x4b9e, 0x9a, 0x17, 0x5e, 0xc0, 0x83, 0xd4, 0x6b, 0x21)
__CRT_UUID_DECL(IDiscoveryObjEvents, 0x7d3f61a6, 0x2c58, 0x4b9e, 0x9a, 0x17, 0x5e, 0xc0, 0x83, 0xd4, 0x6b, 0x21)
