#pragma once

#include "utils/CiString.h"
#include "utils/Progress.h"

#include <windows.h>

#include <cfgmgr32.h>

#include <vector>

namespace XVDeviceManager {

// Names one node of the Windows device tree, attached or not. A plain value: copying does not touch the system, and any
// thread may read through it. A read that fails answers false and leaves its output alone; only a failed allocation
// throws.
class CDevNode {
public:
    CDevNode() = default;
    explicit CDevNode(DEVINST handle) : m_handle(handle) {}

    // The handle is 0 when there is no such node.
    explicit CDevNode(const XVUtils::ci_wstring& instanceId);

    DEVINST GetHandle() const { return m_handle; }

    // The device instance id, and its parts before and after the last backslash.
    bool GetDeviceID(XVUtils::ci_wstring& instanceId) const;
    bool GetDeviceIDPart(XVUtils::ci_wstring& part) const;
    bool GetInstanceIDPart(XVUtils::ci_wstring& part) const;
    bool HasDeviceID() const;

    // Unplugged or disabled.
    bool IsUnavailable() const;
    bool IsPresent() const;

    // `property` is a CM_DRP code.
    bool GetRegistryProperty(ULONG property, XVUtils::ci_wstring& text) const;
    bool GetRegistryProperty(ULONG property, DWORD& number) const;
    bool GetRegistryPropertyList(ULONG property, std::vector<XVUtils::ci_wstring>& texts) const;
    bool GetClassGUID(GUID& setupClass) const;

    // Values of the node's enumeration key and of its "Device Parameters" key.
    bool GetEnumValue(const wchar_t* name, XVUtils::ci_wstring& value) const;
    // The same, with the reason for a failure: E_DM_VALUENOTFOUND or E_DM_WRONGDATATYPE when the node has no such text.
    HRESULT ReadEnumValue(const wchar_t* name, XVUtils::ci_wstring& value) const;
    bool GetDeviceParameter(const wchar_t* name, DWORD& value) const;
    bool GetPortName(XVUtils::ci_wstring& portName) const;

    // A driver key counts only when it was installed for one of this node's ids.
    bool GetDriverKeyPath(XVUtils::ci_wstring& path) const;
    bool GetDriverValue(const wchar_t* name, XVUtils::ci_wstring& value) const;

    // The path of the node's first device interface of that class.
    bool GetDevicePath(const GUID& interfaceClass, XVUtils::ci_wstring& path) const;

    // The letter and a colon, of this node or else of its first child.
    bool GetDriveLetter(XVUtils::ci_wstring& drive) const;

    // Relations come from the device-node cache, so there are none while the library is not started.
    bool GetParent(CDevNode& parent) const;
    bool GetChild(CDevNode& child, XVUtils::IProgress* progress) const;
    bool GetSibling(CDevNode& sibling) const;

private:
    bool GetEnumKeyPath(XVUtils::ci_wstring& path) const;
    bool GetDeviceParametersPath(XVUtils::ci_wstring& path) const;
    bool ListsId(ULONG property, const XVUtils::ci_wstring& id) const;

    DEVINST m_handle = 0;
};

using DevNodeList = std::vector<CDevNode>;

} // namespace XVDeviceManager
