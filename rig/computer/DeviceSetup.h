#pragma once

#include "rig/computer/DeviceTree.h"
#include "rig/computer/Spooler.h"

#include <windows.h>

#include <setupapi.h>

#include <functional>
#include <list>

namespace Rig {

// SetupAPI: sets of device nodes and interfaces, and the class installer. Like Windows it refuses a record whose size
// field is wrong, and removes a print queue together with its node.
class CDeviceSetup {
public:
    CDeviceSetup(CSystemCalls& calls, CRegistry& registry, CDeviceTree& tree, CSpooler& spooler)
        : m_calls(calls), m_registry(registry), m_tree(tree), m_spooler(spooler)
    {}

    // Plays the driver package: sees each class-installer request first, and answers 0 or the error to fail it with.
    std::function<DWORD(DI_FUNCTION, CDeviceNode&)> onInstallerRequest;

    // The instance ids of the nodes that the class installer removed, in order.
    std::vector<std::wstring> removed;

    // Sets and driver lists.
    size_t OpenHandles() const;

    HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags);
    HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND);
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle);
    BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA record);
    BOOL SetupDiOpenDeviceInfoW(HDEVINFO handle, PCWSTR instanceId, HWND, DWORD, PSP_DEVINFO_DATA record);
    BOOL SetupDiCreateDeviceInfoW(HDEVINFO handle, PCWSTR name, const GUID* setupClass, PCWSTR description, HWND,
                                  DWORD flags, PSP_DEVINFO_DATA record);
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA, const GUID* interfaceClass, DWORD index,
                                     PSP_DEVICE_INTERFACE_DATA record);
    BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA record,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD needed,
                                          PSP_DEVINFO_DATA);
    BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA, PSP_DEVINSTALL_PARAMS_W parameters);
    BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA, PSP_DEVINSTALL_PARAMS_W parameters);
    BOOL SetupDiSetClassInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA record, PSP_CLASSINSTALL_HEADER header,
                                       DWORD size);
    BOOL SetupDiBuildDriverInfoList(HDEVINFO handle, PSP_DEVINFO_DATA, DWORD);
    BOOL SetupDiDestroyDriverInfoList(HDEVINFO handle, PSP_DEVINFO_DATA, DWORD);
    BOOL SetupDiCallClassInstaller(DI_FUNCTION request, HDEVINFO handle, PSP_DEVINFO_DATA record);
    HKEY SetupDiOpenClassRegKey(const GUID* setupClass, REGSAM access);
    HKEY SetupDiCreateDevRegKeyW(HDEVINFO handle, PSP_DEVINFO_DATA record, DWORD, DWORD, DWORD keyType, HINF, PCWSTR);

private:
    struct Set {
        std::optional<GUID> setupClass;
        std::vector<DEVINST> members;
        std::vector<DeviceInterface> interfaces;
        SP_DEVINSTALL_PARAMS_W parameters = {}; // One record does for all members.
        bool hasDriverList = false;
    };

    // Both answer null and set the last error when the call is to fail or an argument is wrong.
    Set* UseSet(const CSystemCall& call, HDEVINFO handle);
    CDeviceNode* UseMember(const CSystemCall& call, HDEVINFO handle, const SP_DEVINFO_DATA* record);

    BOOL Describe(DEVINST member, SP_DEVINFO_DATA* record);
    BOOL RemoveNode(CDeviceNode& node);

    CSystemCalls& m_calls;
    CRegistry& m_registry;
    CDeviceTree& m_tree;
    CSpooler& m_spooler;
    std::list<Set> m_sets; // A set's address is its handle.
};

} // namespace Rig
