#include "rig/computer/DeviceSetup.h"

#include <algorithm>

namespace Rig {

namespace {

const auto kNoKey = static_cast<HKEY>(INVALID_HANDLE_VALUE);

// An enumerator is the first part of an instance id; with interfaces it may be a whole one.
bool HasEnumerator(const CDeviceNode& node, PCWSTR enumerator)
{
    return !enumerator || NameStartsWith(node.InstanceId() + L'\\', std::wstring(enumerator) + L'\\');
}

} // namespace

size_t CDeviceSetup::OpenHandles() const
{
    return m_sets.size() + static_cast<size_t>(std::ranges::count_if(m_sets, &Set::hasDriverList));
}

HDEVINFO CDeviceSetup::SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return INVALID_HANDLE_VALUE;
    const bool allClasses = flags & DIGCF_ALLCLASSES;
    if (!classGuid && !allClasses)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

    Set& set = m_sets.emplace_back();
    for (const CDeviceNode* node : m_tree.Nodes()) {
        if (!node->registered || !HasEnumerator(*node, enumerator) || ((flags & DIGCF_PRESENT) && !node->IsAttached()))
            continue;
        if (flags & DIGCF_DEVICEINTERFACE) {
            std::ranges::copy_if(node->interfaces, std::back_inserter(set.interfaces), [&](const auto& candidate) {
                return allClasses || candidate.interfaceClass == *classGuid;
            });
        } else if (allClasses || node->Class() == *classGuid) {
            set.members.push_back(node->Handle());
        }
    }
    return &set;
}

HDEVINFO CDeviceSetup::SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return INVALID_HANDLE_VALUE;
    Set& set = m_sets.emplace_back();
    if (setupClass)
        set.setupClass = *setupClass;
    return &set;
}

BOOL CDeviceSetup::SetupDiDestroyDeviceInfoList(HDEVINFO handle)
{
    const std::scoped_lock lock(m_calls.Lock());
    const auto set = std::ranges::find(m_sets, handle, [](Set& candidate) -> HDEVINFO { return &candidate; });
    if (set == m_sets.end())
        return FailWith(ERROR_INVALID_HANDLE);
    for (const DEVINST member : set->members) {
        if (CDeviceNode* node = m_tree.Find(member); node && !node->registered)
            m_tree.Remove(*node);
    }
    m_sets.erase(set);
    return !CSystemCall(m_calls).Fails();
}

BOOL CDeviceSetup::SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA record)
{
    const CSystemCall call(m_calls);
    const Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    return index < set->members.size() ? Describe(set->members[index], record) : FailWith(ERROR_NO_MORE_ITEMS);
}

BOOL CDeviceSetup::SetupDiOpenDeviceInfoW(HDEVINFO handle, PCWSTR instanceId, HWND, DWORD, PSP_DEVINFO_DATA record)
{
    const CSystemCall call(m_calls);
    Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    const CDeviceNode* node = m_tree.Find(instanceId);
    if (!node)
        return FailWith(ERROR_NO_SUCH_DEVINST);
    if (set->setupClass && *set->setupClass != node->Class())
        return FailWith(ERROR_CLASS_MISMATCH);
    set->members.push_back(node->Handle());
    return Describe(node->Handle(), record);
}

BOOL CDeviceSetup::SetupDiCreateDeviceInfoW(HDEVINFO handle, PCWSTR name, const GUID* setupClass, PCWSTR description,
                                            HWND, DWORD flags, PSP_DEVINFO_DATA record)
{
    const CSystemCall call(m_calls);
    Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    if (!name || !setupClass)
        return FailWith(ERROR_INVALID_PARAMETER);
    if (set->setupClass && *set->setupClass != *setupClass)
        return FailWith(ERROR_CLASS_MISMATCH);

    CDeviceNode& node = m_tree.Add((flags & DICD_GENERATE_ID) ? m_tree.FreeRootId(name) : name);
    node.registered = false;
    node.properties.erase(CM_DRP_HARDWAREID);
    if (description)
        node.properties[CM_DRP_DEVICEDESC] = description;
    if (*setupClass != GUID{})
        node.SetClass(*setupClass);
    set->members.push_back(node.Handle());
    return Describe(node.Handle(), record);
}

BOOL CDeviceSetup::SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA, const GUID* interfaceClass,
                                               DWORD index, PSP_DEVICE_INTERFACE_DATA record)
{
    const CSystemCall call(m_calls);
    const Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    if (record->cbSize != sizeof(*record))
        return FailWith(ERROR_INVALID_USER_BUFFER);
    for (size_t position = 0; position < set->interfaces.size(); ++position) {
        if (set->interfaces[position].interfaceClass == *interfaceClass && index-- == 0) {
            *record = {sizeof(*record), *interfaceClass, SPINT_ACTIVE, position};
            return TRUE;
        }
    }
    return FailWith(ERROR_NO_MORE_ITEMS);
}

BOOL CDeviceSetup::SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA record,
                                                    PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                                    PDWORD needed, PSP_DEVINFO_DATA)
{
    constexpr size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

    const CSystemCall call(m_calls);
    const Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    if (record->Reserved >= set->interfaces.size() || (detail && detail->cbSize != sizeof(*detail)))
        return FailWith(ERROR_INVALID_USER_BUFFER);

    const Value path(set->interfaces[record->Reserved].path);
    if (needed)
        *needed = static_cast<DWORD>(kPathOffset + path.Size());
    if (!detail || size < kPathOffset + path.Size())
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    std::ranges::copy(path.bytes, reinterpret_cast<BYTE*>(detail) + kPathOffset);
    return TRUE;
}

BOOL CDeviceSetup::SetupDiGetDeviceInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA, PSP_DEVINSTALL_PARAMS_W parameters)
{
    const CSystemCall call(m_calls);
    const Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    if (parameters->cbSize != sizeof(*parameters))
        return FailWith(ERROR_INVALID_USER_BUFFER);
    *parameters = set->parameters;
    parameters->cbSize = sizeof(*parameters);
    return TRUE;
}

BOOL CDeviceSetup::SetupDiSetDeviceInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA, PSP_DEVINSTALL_PARAMS_W parameters)
{
    const CSystemCall call(m_calls);
    Set* set = UseSet(call, handle);
    if (!set)
        return FALSE;
    if (parameters->cbSize != sizeof(*parameters))
        return FailWith(ERROR_INVALID_USER_BUFFER);
    set->parameters = *parameters;
    return TRUE;
}

BOOL CDeviceSetup::SetupDiSetClassInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA record,
                                                 PSP_CLASSINSTALL_HEADER header, DWORD size)
{
    const CSystemCall call(m_calls);
    if (!UseMember(call, handle, record))
        return FALSE;
    const bool sound = header->cbSize == sizeof(*header) &&
                       (header->InstallFunction != DIF_REMOVE || size == sizeof(SP_REMOVEDEVICE_PARAMS));
    return sound ? TRUE : FailWith(ERROR_INVALID_USER_BUFFER);
}

BOOL CDeviceSetup::SetupDiBuildDriverInfoList(HDEVINFO handle, PSP_DEVINFO_DATA, DWORD)
{
    const CSystemCall call(m_calls);
    Set* set = UseSet(call, handle);
    if (set)
        set->hasDriverList = true;
    return set != nullptr;
}

BOOL CDeviceSetup::SetupDiDestroyDriverInfoList(HDEVINFO handle, PSP_DEVINFO_DATA, DWORD)
{
    const CSystemCall call(m_calls);
    Set* set = UseSet(call, handle);
    if (set)
        set->hasDriverList = false;
    return set != nullptr;
}

BOOL CDeviceSetup::SetupDiCallClassInstaller(DI_FUNCTION request, HDEVINFO handle, PSP_DEVINFO_DATA record)
{
    const CSystemCall call(m_calls);
    CDeviceNode* node = UseMember(call, handle, record);
    if (!node)
        return FALSE;
    if (const DWORD error = onInstallerRequest ? onInstallerRequest(request, *node) : 0)
        return FailWith(error);

    if (node->needsRestart && (request == DIF_INSTALLDEVICE || request == DIF_REMOVE))
        UseSet(call, handle)->parameters.Flags |= DI_NEEDREBOOT;
    switch (request) {
    case DIF_REGISTERDEVICE:
        node->registered = true;
        return TRUE;
    case DIF_ALLOW_INSTALL: // No default handler stands behind it.
        return FailWith(ERROR_DI_DO_DEFAULT);
    case DIF_REMOVE:
        return RemoveNode(*node);
    default:
        return TRUE;
    }
}

HKEY CDeviceSetup::SetupDiOpenClassRegKey(const GUID* setupClass, REGSAM access)
{
    const CSystemCall call(m_calls);
    return call.Fails() ? kNoKey : m_registry.HandOut(m_tree.ClassKey(*setupClass), access);
}

HKEY CDeviceSetup::SetupDiCreateDevRegKeyW(HDEVINFO handle, PSP_DEVINFO_DATA record, DWORD, DWORD, DWORD keyType, HINF,
                                           PCWSTR)
{
    const CSystemCall call(m_calls);
    CDeviceNode* node = UseMember(call, handle, record);
    if (!node)
        return kNoKey;
    if (!node->registered)
        return FailWith(ERROR_DEVINFO_NOT_REGISTERED, kNoKey);
    return m_registry.HandOut(keyType == DIREG_DRV ? node->DriverKey() : node->Parameters(), KEY_ALL_ACCESS);
}

CDeviceSetup::Set* CDeviceSetup::UseSet(const CSystemCall& call, HDEVINFO handle)
{
    if (call.Fails())
        return nullptr;
    for (Set& set : m_sets) {
        if (&set == handle)
            return &set;
    }
    return FailWith<Set*>(ERROR_INVALID_HANDLE, nullptr);
}

CDeviceNode* CDeviceSetup::UseMember(const CSystemCall& call, HDEVINFO handle, const SP_DEVINFO_DATA* record)
{
    const Set* set = UseSet(call, handle);
    if (!set)
        return nullptr;
    if (!record || record->cbSize != sizeof(*record) || std::ranges::count(set->members, record->DevInst) == 0)
        return FailWith<CDeviceNode*>(ERROR_INVALID_PARAMETER, nullptr);
    CDeviceNode* node = m_tree.Find(record->DevInst);
    return node ? node : FailWith<CDeviceNode*>(ERROR_NO_SUCH_DEVINST, nullptr);
}

BOOL CDeviceSetup::Describe(DEVINST member, SP_DEVINFO_DATA* record)
{
    if (record->cbSize != sizeof(*record))
        return FailWith(ERROR_INVALID_USER_BUFFER);
    const CDeviceNode* node = m_tree.Find(member);
    *record = {sizeof(*record), node ? node->Class() : GUID{}, member, 0};
    return TRUE;
}

BOOL CDeviceSetup::RemoveNode(CDeviceNode& node)
{
    if (node.removalError != 0)
        return FailWith(node.removalError);
    std::erase_if(m_spooler.printers, [&](const Printer& printer) {
        const auto id = printer.data.find(L"PnPData\\DeviceInstanceId");
        return id != printer.data.end() && SameName(id->second.Text(), node.InstanceId());
    });
    removed.push_back(node.InstanceId());
    m_tree.Remove(node);
    return TRUE;
}

} // namespace Rig
