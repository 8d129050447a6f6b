#include "rig/computer/DeviceTree.h"

#include <algorithm>

namespace Rig {

namespace {

constexpr wchar_t kEnumBranch[] = L"SYSTEM\\CurrentControlSet\\Enum";
constexpr wchar_t kClassBranch[] = L"SYSTEM\\CurrentControlSet\\Control\\Class";

// Processes that run side by side name kernel objects after device paths and driver keys, so these must not repeat.
std::wstring UniqueNumber(DEVINST handle)
{
    constexpr unsigned long long kNodesPerProcess = 10000;
    return std::to_wstring(GetCurrentProcessId() * kNodesPerProcess + handle);
}

} // namespace

CDeviceNode::CDeviceNode(CDeviceTree& tree, DEVINST handle, std::wstring instanceId)
    : m_tree(tree), m_handle(handle), m_instanceId(std::move(instanceId))
{
    properties[CM_DRP_HARDWAREID] = Value::List({m_instanceId.substr(0, m_instanceId.rfind(L'\\'))});
    EnumKey().Open();
}

CDeviceNode& CDeviceNode::AddChild(const std::wstring& deviceId, const std::wstring& suffix)
{
    std::wstring prefix = EnumKey().Text(L"ParentIdPrefix");
    if (prefix.empty()) {
        prefix = L"6&a" + UniqueNumber(m_handle) + L"&0";
        EnumKey().Set(L"ParentIdPrefix", prefix);
    }

    CDeviceNode& child = m_tree.Add(deviceId + L'\\' + prefix + L'&' + suffix);
    child.m_parent = m_handle;
    if (const auto container = EnumKey().Get(L"ContainerID"))
        child.EnumKey().Set(L"ContainerID", *container);
    return child;
}

CDeviceNode& CDeviceNode::SetClass(const GUID& setupClass)
{
    m_class = setupClass;
    properties[CM_DRP_CLASSGUID] = GuidText(setupClass);
    return *this;
}

CRegistryKey CDeviceNode::InstallDriver(const std::wstring& description)
{
    properties[CM_DRP_CONFIGFLAGS] = 0;
    return DriverKey().Set(L"DriverDesc", description).Set(L"MatchingDeviceId", properties[CM_DRP_HARDWAREID].Text());
}

std::wstring CDeviceNode::AddInterface(const GUID& interfaceClass)
{
    std::wstring name = m_instanceId;
    std::ranges::replace(name, L'\\', L'#');
    interfaces.push_back({interfaceClass, L"\\\\?\\" + name + L'#' + GuidText(interfaceClass)});
    return interfaces.back().path;
}

CRegistryKey CDeviceNode::EnumKey() const
{
    return m_tree.m_registry.Key(kEnumBranch).SubKey(m_instanceId);
}

CRegistryKey CDeviceNode::Parameters() const
{
    return EnumKey().SubKey(L"Device Parameters");
}

CRegistryKey CDeviceNode::DriverKey()
{
    const auto name = properties.try_emplace(CM_DRP_DRIVER, GuidText(m_class) + L'\\' + UniqueNumber(m_handle)).first;
    return m_tree.m_registry.Key(kClassBranch).SubKey(name->second.Text());
}

bool CDeviceNode::IsAttached() const
{
    const CDeviceNode* parent = m_tree.Find(m_parent);
    return plugged && (!parent || parent->IsAttached());
}

CDeviceNode& CDeviceTree::Add(const std::wstring& instanceId)
{
    const std::scoped_lock lock(m_calls.Lock());
    const DEVINST handle = ++m_lastHandle;
    return m_nodes.try_emplace(handle, *this, handle, instanceId).first->second;
}

void CDeviceTree::Remove(CDeviceNode& node)
{
    const std::scoped_lock lock(m_calls.Lock());
    node.DriverKey().Delete();
    node.EnumKey().Delete();
    m_nodes.erase(node.Handle());
}

CDeviceNode* CDeviceTree::Find(std::wstring_view instanceId)
{
    for (CDeviceNode* node : Nodes()) {
        if (SameName(node->InstanceId(), instanceId))
            return node;
    }
    return nullptr;
}

CDeviceNode* CDeviceTree::Find(DEVINST handle)
{
    const std::scoped_lock lock(m_calls.Lock());
    const auto found = m_nodes.find(handle);
    return found == m_nodes.end() ? nullptr : &found->second;
}

std::vector<CDeviceNode*> CDeviceTree::Nodes()
{
    const std::scoped_lock lock(m_calls.Lock());
    std::vector<CDeviceNode*> nodes;
    for (auto& [handle, node] : m_nodes)
        nodes.push_back(&node);
    return nodes;
}

std::vector<std::wstring> CDeviceTree::InstanceIds()
{
    std::vector<std::wstring> ids;
    for (const CDeviceNode* node : Nodes())
        ids.push_back(node->InstanceId());
    return ids;
}

std::wstring CDeviceTree::FreeRootId(const std::wstring& name)
{
    for (int number = 10000;; ++number) {
        std::wstring id = L"ROOT\\" + name + L'\\' + std::to_wstring(number).substr(1);
        if (!Find(id))
            return id;
    }
}

CRegistryKey CDeviceTree::ClassKey(const GUID& setupClass) const
{
    return m_registry.Key(kClassBranch).SubKey(GuidText(setupClass));
}

CONFIGRET CDeviceTree::CM_Locate_DevNodeW(PDEVINST handle, DEVINSTID_W instanceId, ULONG flags)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    // Without an id Windows answers the root of the tree.
    const CDeviceNode* node = instanceId && *instanceId ? Find(instanceId) : Find(DEVINST{1});
    if (!node || (!node->IsAttached() && !(flags & CM_LOCATE_DEVNODE_PHANTOM)))
        return CR_NO_SUCH_DEVNODE;
    *handle = node->Handle();
    return CR_SUCCESS;
}

CONFIGRET CDeviceTree::CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST handle, ULONG)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    const CDeviceNode* node = Find(handle);
    if (!node || !node->IsAttached())
        return CR_NO_SUCH_DEVNODE;
    *status = node->problem != 0 ? DN_HAS_PROBLEM : DN_DRIVER_LOADED | DN_STARTED;
    *problem = node->problem;
    return CR_SUCCESS;
}

CONFIGRET CDeviceTree::CM_Get_Device_IDW(DEVINST handle, PWSTR buffer, ULONG length, ULONG)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    const CDeviceNode* node = Find(handle);
    if (!node)
        return CR_INVALID_DEVNODE;
    // An id that just fills the buffer is not terminated.
    const std::wstring& id = node->InstanceId();
    std::copy_n(id.c_str(), std::min<size_t>(id.size() + 1, length), buffer);
    return id.size() <= length ? CR_SUCCESS : CR_BUFFER_SMALL;
}

CONFIGRET CDeviceTree::CM_Get_DevNode_Registry_PropertyW(DEVINST handle, ULONG property, PULONG type, PVOID buffer,
                                                         PULONG size, ULONG)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    const CDeviceNode* node = Find(handle);
    if (!node)
        return CR_INVALID_DEVNODE;
    const auto found = node->properties.find(property);
    if (found == node->properties.end())
        return CR_NO_SUCH_VALUE;

    const Value& value = found->second;
    const bool fits = buffer && *size >= value.Size();
    if (type)
        *type = value.type;
    *size = value.Size();
    if (!fits)
        return CR_BUFFER_SMALL;
    std::ranges::copy(value.bytes, static_cast<BYTE*>(buffer));
    return CR_SUCCESS;
}

CONFIGRET CDeviceTree::CM_Set_DevNode_Registry_PropertyW(DEVINST handle, ULONG property, PCVOID data, ULONG size, ULONG)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return call.Error();
    CDeviceNode* node = Find(handle);
    if (!node)
        return CR_INVALID_DEVNODE;

    DWORD type = REG_SZ;
    if (property == CM_DRP_HARDWAREID || property == CM_DRP_COMPATIBLEIDS)
        type = REG_MULTI_SZ;
    else if (property == CM_DRP_CONFIGFLAGS)
        type = REG_DWORD;
    node->properties[property] = Value(type, data, size);
    return CR_SUCCESS;
}

} // namespace Rig
