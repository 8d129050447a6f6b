#pragma once

#include "rig/computer/Registry.h"
#include "rig/computer/SystemCalls.h"
#include "rig/computer/Values.h"

#include <windows.h>

#include <cfgmgr32.h>

#include <map>
#include <string>
#include <vector>

namespace Rig {

class CDeviceTree;

struct DeviceInterface {
    GUID interfaceClass;
    std::wstring path;
};

// One device node. It belongs to the tree and dies when it is removed.
class CDeviceNode {
public:
    CDeviceNode(CDeviceTree& tree, DEVINST handle, std::wstring instanceId);

    DEVINST Handle() const { return m_handle; }
    const std::wstring& InstanceId() const { return m_instanceId; }

    // The child's instance id is made as Windows makes it: `deviceId`, this node's "ParentIdPrefix", `suffix`.
    CDeviceNode& AddChild(const std::wstring& deviceId, const std::wstring& suffix);

    CDeviceNode& SetClass(const GUID& setupClass);
    GUID Class() const { return m_class; }

    // Gives the node a driver key that matches its first hardware id, and marks it as configured.
    CRegistryKey InstallDriver(const std::wstring& description);

    // Answers the interface's path.
    std::wstring AddInterface(const GUID& interfaceClass);

    CRegistryKey EnumKey() const;
    CRegistryKey Parameters() const;
    // Allotted at the first call. Its name, which is a scanner's still-image index, is this process's alone.
    CRegistryKey DriverKey();

    // False also when a node above this one is unplugged.
    bool IsAttached() const;

    std::map<ULONG, Value> properties; // By CM_DRP code.
    std::vector<DeviceInterface> interfaces;
    bool plugged = true;
    ULONG problem = 0;         // A CM_PROB code.
    bool registered = true;    // False from SetupDiCreateDeviceInfo to DIF_REGISTERDEVICE.
    bool needsRestart = false; // After it is installed or removed.
    DWORD removalError = 0;    // Makes DIF_REMOVE fail.

private:
    CDeviceTree& m_tree;
    DEVINST m_handle;
    DEVINST m_parent = 0;
    std::wstring m_instanceId;
    GUID m_class = {};
};

// The device nodes, and the configuration manager's view of them.
class CDeviceTree {
public:
    CDeviceTree(CSystemCalls& calls, CRegistry& registry) : m_calls(calls), m_registry(registry) {}

    // A node without a parent. Its one hardware id is the instance id less its last part.
    CDeviceNode& Add(const std::wstring& instanceId);
    // Takes the node's registry keys along, but not its children.
    void Remove(CDeviceNode& node);

    // Null when there is no such node.
    CDeviceNode* Find(std::wstring_view instanceId);
    CDeviceNode* Find(DEVINST handle);

    // In the order of their making.
    std::vector<CDeviceNode*> Nodes();
    std::vector<std::wstring> InstanceIds();

    // The id that Windows generates for a new root-enumerated node of that name.
    std::wstring FreeRootId(const std::wstring& name);

    CRegistryKey ClassKey(const GUID& setupClass) const;

    CONFIGRET CM_Locate_DevNodeW(PDEVINST handle, DEVINSTID_W instanceId, ULONG flags);
    CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST handle, ULONG);
    CONFIGRET CM_Get_Device_IDW(DEVINST handle, PWSTR buffer, ULONG length, ULONG);
    CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST handle, ULONG property, PULONG type, PVOID buffer, PULONG size,
                                                ULONG);
    CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST handle, ULONG property, PCVOID data, ULONG size, ULONG);

private:
    friend class CDeviceNode;

    CSystemCalls& m_calls;
    CRegistry& m_registry;
    std::map<DEVINST, CDeviceNode> m_nodes;
    DEVINST m_lastHandle = 0;
};

} // namespace Rig
