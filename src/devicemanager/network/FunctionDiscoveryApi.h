#pragma once

// What the network devices need of Windows Function Discovery and PnP-X. MinGW has the categories and the constraints.
// Its functiondiscoveryapi.h cannot serve: it has no ids, and its IFunctionInstance has QueryService in the wrong slot.

#include <windows.h>

#include <functiondiscoverycategories.h>
#include <functiondiscoveryconstraints.h>
#include <propsys.h>
#include <servprov.h>

using FDQUERYCONTEXT = DWORDLONG;

enum QueryUpdateAction : int { QUA_ADD = 0, QUA_REMOVE = 1, QUA_CHANGE = 2 };

inline constexpr DWORD FD_EVENTID_SEARCHCOMPLETE = 1000;

inline constexpr wchar_t WSD_TYPE_PRINT_DEVICE[] =
    L"http://schemas.microsoft.com/windows/2006/08/wdp/print/PrintDeviceType";
inline constexpr wchar_t WSD_TYPE_SCAN_DEVICE[] =
    L"http://schemas.microsoft.com/windows/2006/08/wdp/scan/ScanDeviceType";

inline constexpr CLSID CLSID_FunctionDiscovery = {
    0xc72be2ec, 0x8e90, 0x452c, {0xb2, 0x9a, 0xab, 0x8f, 0xf1, 0xc0, 0x71, 0xfc}};
inline constexpr GUID SID_PNPXAssociation = {
    0xcee8ccc9, 0x4f6b, 0x4469, {0xa2, 0x35, 0x5a, 0x22, 0x86, 0x9e, 0xef, 0x03}};

inline constexpr GUID FMTID_PNPX = {0x656a3bb3, 0xecc0, 0x43fd, {0x84, 0x77, 0x4a, 0xe0, 0x40, 0x4a, 0x96, 0xcd}};
inline constexpr PROPERTYKEY PKEY_PNPX_GlobalIdentity = {FMTID_PNPX, 0x1000}; // VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_PNPX_Types = {FMTID_PNPX, 0x1001};          // VT_VECTOR | VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_PNPX_SerialNumber = {FMTID_PNPX, 0x3002};   // VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_PNPX_IpAddress = {FMTID_PNPX, 0x3009};      // VT_VECTOR | VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14}; // VT_LPWSTR

// The interfaces stop at the last method that is called: the later slots are never reached.

struct IFunctionInstance : IServiceProvider {
    STDMETHOD(GetID)(WCHAR** id) = 0;
    STDMETHOD(GetProviderInstanceID)(WCHAR** id) = 0;
    STDMETHOD(OpenPropertyStore)(DWORD access, IPropertyStore** store) = 0;
};

struct IFunctionInstanceCollection : IUnknown {
    STDMETHOD(GetCount)(DWORD* count) = 0;
    STDMETHOD(Get)(const WCHAR* id, DWORD* index, IFunctionInstance** instance) = 0;
    STDMETHOD(Item)(DWORD index, IFunctionInstance** instance) = 0;
};

struct IFunctionInstanceCollectionQuery : IUnknown {
    STDMETHOD(AddQueryConstraint)(const WCHAR* name, const WCHAR* value) = 0;
    STDMETHOD(AddPropertyConstraint)(REFPROPERTYKEY key, const PROPVARIANT* value, PropertyConstraint comparison) = 0;
    STDMETHOD(Execute)(IFunctionInstanceCollection** collection) = 0;
};

struct IFunctionDiscoveryNotification : IUnknown {
    STDMETHOD(OnUpdate)(QueryUpdateAction action, FDQUERYCONTEXT context, IFunctionInstance* instance) = 0;
    STDMETHOD(OnError)(HRESULT error, FDQUERYCONTEXT context, const WCHAR* provider) = 0;
    STDMETHOD(OnEvent)(DWORD eventId, FDQUERYCONTEXT context, const WCHAR* provider) = 0;
};

struct IFunctionDiscovery : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInstanceCollection(const WCHAR* category, const WCHAR* subcategory,
                                                            BOOL allSubcategories,
                                                            IFunctionInstanceCollection** collection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInstance(const WCHAR* id, IFunctionInstance** instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInstanceCollectionQuery(const WCHAR* category, const WCHAR* subcategory,
                                                                    BOOL allSubcategories,
                                                                    IFunctionDiscoveryNotification* notification,
                                                                    FDQUERYCONTEXT* context,
                                                                    IFunctionInstanceCollectionQuery** query) = 0;
};

struct IPNPXAssociation : IUnknown {
    STDMETHOD(Associate)(const WCHAR* subcategory) = 0;
    STDMETHOD(Unassociate)(const WCHAR* subcategory) = 0;
    STDMETHOD(Delete)(const WCHAR* subcategory) = 0;
};

__CRT_UUID_DECL(IFunctionInstance, 0x33591c10, 0x0bed, 0x4f02, 0xb0, 0xab, 0x15, 0x30, 0xd5, 0x53, 0x3e, 0xe9)
__CRT_UUID_DECL(IFunctionInstanceCollection, 0xf0a3d895, 0x855c, 0x42a2, 0x94, 0x8d, 0x2f, 0x97, 0xd4, 0x50, 0xec, 0xb1)
__CRT_UUID_DECL(IFunctionInstanceCollectionQuery, 0x57cc6fd2, 0xc09a, 0x4289, 0xbb, 0x72, 0x25, 0xf0, 0x41, 0x42, 0x05,
                0x8e)
__CRT_UUID_DECL(IFunctionDiscoveryNotification, 0x5f6c1ba8, 0x5330, 0x422e, 0xa3, 0x68, 0x57, 0x2b, 0x24, 0x4d, 0x3f,
                0x87)
__CRT_UUID_DECL(IFunctionDiscovery, 0x4df99b70, 0xe148, 0x4432, 0xb0, 0x04, 0x4c, 0x9e, 0xeb, 0x53, 0x5a, 0x5e)
__CRT_UUID_DECL(IPNPXAssociation, 0x0bd7e521, 0x4da6, 0x42d5, 0x81, 0xba, 0x19, 0x81, 0xb6, 0xb9, 0x40, 0x75)
