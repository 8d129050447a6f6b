#include "devicemanager/DevNode.h"

#include "devicemanager/DevNodeCache.h"
#include "devicemanager/DeviceClasses.h"
#include "devicemanager/RegUtil.h"
#include "devicemanager/SizedRecord.h"
#include "devicemanager/TextBuffer.h"
#include "logging/Log.h"
#include "utils/StringUtils.h"
#include "winapi/Handles.h"
#include "winapi/RegistryApi.h"
#include "winapi/SetupApi.h"

#include <algorithm>
#include <optional>

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVUtils::ci_wstring_view;
using XVWinApi::g_pRegistryApi;
using XVWinApi::g_pSetupApi;

namespace XVDeviceManager {

namespace {

constexpr wchar_t kEnumKey[] = L"System\\CurrentControlSet\\Enum\\";
constexpr wchar_t kClassKey[] = L"System\\CurrentControlSet\\Control\\Class\\";
constexpr wchar_t kMountedDevicesKey[] = L"SYSTEM\\MountedDevices";
constexpr ci_wstring_view kDevicePathPrefix = L"\\\\?\\";

void DestroySet(HDEVINFO set)
{
    if (!g_pSetupApi->DestroyDeviceInfoList(set))
        XV_LOG_ERROR(L"DestroyDeviceInfoList failed with err = %d", ::GetLastError());
}

std::optional<CTextBuffer> ReadTextProperty(DEVINST node, ULONG property, ULONG expectedType)
{
    ULONG type = REG_NONE;
    ULONG size = 0;
    if (g_pSetupApi->GetDevNodeRegistryProperty(node, property, &type, nullptr, &size, 0) != CR_BUFFER_SMALL ||
        type != expectedType || size == 0)
        return std::nullopt;

    CTextBuffer buffer(size);
    if (g_pSetupApi->GetDevNodeRegistryProperty(node, property, &type, buffer.Data(), &buffer.Size(), 0) != CR_SUCCESS)
        return std::nullopt;
    return buffer;
}

bool ReadInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& deviceInterface, ci_wstring& path)
{
    using Detail = SP_DEVICE_INTERFACE_DETAIL_DATA_W;

    DWORD size = 0;
    if (!g_pSetupApi->GetDeviceInterfaceDetail(set, &deviceInterface, nullptr, 0, &size, nullptr) &&
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    if (size == 0)
        return false;

    // The spare record's zeros end a path that comes without a terminator.
    std::vector<BYTE> buffer(size + sizeof(Detail));
    auto* detail = reinterpret_cast<Detail*>(buffer.data());
    detail->cbSize = sizeof(Detail);
    if (!g_pSetupApi->GetDeviceInterfaceDetail(set, &deviceInterface, detail, size, nullptr, nullptr))
        return false;
    path = reinterpret_cast<const wchar_t*>(buffer.data() + offsetof(Detail, DevicePath));
    return true;
}

// The device that the mount manager has given the drive; empty when there is none.
ci_wstring ReadMountedDevice(HKEY mountedDevices, const ci_wstring& drive)
{
    const ci_wstring name = L"\\DosDevices\\" + drive;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (g_pRegistryApi->QueryValue(mountedDevices, name.c_str(), &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size == 0)
        return {};

    CTextBuffer buffer(size);
    if (g_pRegistryApi->QueryValue(mountedDevices, name.c_str(), &type, buffer.Data(), &buffer.Size()) != ERROR_SUCCESS)
        return {};
    return buffer.FirstText();
}

bool FindDriveOfPath(ci_wstring_view path, ci_wstring& drive)
{
    if (path.starts_with(kDevicePathPrefix))
        path.remove_prefix(kDevicePathPrefix.size());

    XVWinApi::UniqueRegKey key;
    if (g_pRegistryApi->OpenKey(HKEY_LOCAL_MACHINE, kMountedDevicesKey, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    for (ci_wstring candidate = L"A:"; candidate.front() <= L'Z'; ++candidate.front()) {
        if (ReadMountedDevice(key.get(), candidate).find(path) != ci_wstring::npos) {
            drive = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

CDevNode::CDevNode(const ci_wstring& instanceId)
{
    // For an empty id Windows would answer the root of the whole tree.
    if (instanceId.empty() || g_pSetupApi->LocateDevNode(&m_handle, const_cast<DEVINSTID_W>(instanceId.c_str()),
                                                         CM_LOCATE_DEVNODE_PHANTOM) != CR_SUCCESS)
        m_handle = 0;
}

bool CDevNode::GetDeviceID(ci_wstring& instanceId) const
{
    // An id of the greatest length comes without a terminator.
    wchar_t buffer[MAX_DEVICE_ID_LEN + 1] = {};
    if (g_pSetupApi->GetDeviceID(m_handle, buffer, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
        return false;
    instanceId = buffer;
    return true;
}

bool CDevNode::GetDeviceIDPart(ci_wstring& part) const
{
    ci_wstring id;
    if (!GetDeviceID(id) || id.find(L'\\') == ci_wstring::npos)
        return false;
    part = id.substr(0, id.rfind(L'\\'));
    return true;
}

bool CDevNode::GetInstanceIDPart(ci_wstring& part) const
{
    ci_wstring id;
    if (!GetDeviceID(id) || id.find(L'\\') == ci_wstring::npos)
        return false;
    part = id.substr(id.rfind(L'\\') + 1);
    return true;
}

bool CDevNode::HasDeviceID() const
{
    ci_wstring id;
    return GetDeviceID(id);
}

bool CDevNode::IsUnavailable() const
{
    ULONG status = 0;
    ULONG problem = 0;
    if (g_pSetupApi->GetDevNodeStatus(&status, &problem, m_handle, 0) != CR_SUCCESS)
        return true;
    return (status & DN_HAS_PROBLEM) &&
           (problem == CM_PROB_DISABLED || problem == CM_PROB_DEVICE_NOT_THERE || problem == CM_PROB_PHANTOM);
}

bool CDevNode::IsPresent() const
{
    return HasDeviceID() && !IsUnavailable();
}

bool CDevNode::GetRegistryProperty(ULONG property, ci_wstring& text) const
{
    const auto buffer = ReadTextProperty(m_handle, property, REG_SZ);
    if (buffer)
        text = buffer->FirstText();
    return buffer.has_value();
}

bool CDevNode::GetRegistryProperty(ULONG property, DWORD& number) const
{
    ULONG type = REG_NONE;
    DWORD data = 0;
    ULONG size = sizeof(data);
    if (g_pSetupApi->GetDevNodeRegistryProperty(m_handle, property, &type, &data, &size, 0) != CR_SUCCESS ||
        type != REG_DWORD)
        return false;
    number = data;
    return true;
}

bool CDevNode::GetRegistryPropertyList(ULONG property, std::vector<ci_wstring>& texts) const
{
    const auto buffer = ReadTextProperty(m_handle, property, REG_MULTI_SZ);
    if (buffer)
        texts = buffer->Texts();
    return buffer.has_value();
}

bool CDevNode::GetClassGUID(GUID& setupClass) const
{
    ci_wstring text;
    return GetRegistryProperty(CM_DRP_CLASSGUID, text) &&
           XVUtils::CStringUtils::StringToGuid(XVUtils::ToWide(text), setupClass);
}

bool CDevNode::GetEnumValue(const wchar_t* name, ci_wstring& value) const
{
    return ReadEnumValue(name, value) == S_OK;
}

HRESULT CDevNode::ReadEnumValue(const wchar_t* name, ci_wstring& value) const
{
    ci_wstring path;
    return GetEnumKeyPath(path) ? CRegUtil::GetValue(path.c_str(), name, value) : E_DM_DEVICENOTFOUND;
}

bool CDevNode::GetDeviceParameter(const wchar_t* name, DWORD& value) const
{
    ci_wstring path;
    return GetDeviceParametersPath(path) && CRegUtil::GetValue(path.c_str(), name, value) == S_OK;
}

bool CDevNode::GetPortName(ci_wstring& portName) const
{
    ci_wstring path;
    return GetDeviceParametersPath(path) && CRegUtil::GetValue(path.c_str(), L"PortName", portName) == S_OK;
}

bool CDevNode::GetDriverKeyPath(ci_wstring& path) const
{
    ci_wstring name;
    if (!GetRegistryProperty(CM_DRP_DRIVER, name))
        return false;

    ci_wstring keyPath = kClassKey + name;
    ci_wstring matchingId;
    if (CRegUtil::GetValue(keyPath.c_str(), L"MatchingDeviceId", matchingId) != S_OK)
        return false;
    if (!ListsId(CM_DRP_HARDWAREID, matchingId) && !ListsId(CM_DRP_COMPATIBLEIDS, matchingId))
        return false;
    path = std::move(keyPath);
    return true;
}

bool CDevNode::GetDriverValue(const wchar_t* name, ci_wstring& value) const
{
    ci_wstring path;
    return GetDriverKeyPath(path) && CRegUtil::GetValue(path.c_str(), name, value) == S_OK;
}

bool CDevNode::GetDevicePath(const GUID& interfaceClass, ci_wstring& path) const
{
    XV_LOG_FUNCTION();
    ci_wstring id;
    if (!GetDeviceID(id))
        return false;

    const XVWinApi::TUniqueResource<HDEVINFO, DestroySet> set(
        g_pSetupApi->GetClassDevs(&interfaceClass, id.c_str(), nullptr, DIGCF_DEVICEINTERFACE));
    auto deviceInterface = SizedRecord<SP_DEVICE_INTERFACE_DATA>();
    return set && g_pSetupApi->EnumDeviceInterfaces(set.get(), nullptr, &interfaceClass, 0, &deviceInterface) &&
           ReadInterfacePath(set.get(), deviceInterface, path);
}

bool CDevNode::GetDriveLetter(ci_wstring& drive) const
{
    ci_wstring path;
    if ((GetDevicePath(kVolumeInterface, path) || GetDevicePath(kDiskInterface, path)) && FindDriveOfPath(path, drive))
        return true;

    CDevNode child;
    return GetChild(child, nullptr) && child.GetDriveLetter(drive);
}

bool CDevNode::GetParent(CDevNode& parent) const
{
    const auto cache = GetDevNodeCache();
    return cache && cache->GetParent(parent.m_handle, m_handle);
}

bool CDevNode::GetChild(CDevNode& child, XVUtils::IProgress* progress) const
{
    const auto cache = GetDevNodeCache();
    return cache && cache->GetChild(child.m_handle, m_handle, progress);
}

bool CDevNode::GetSibling(CDevNode& sibling) const
{
    const auto cache = GetDevNodeCache();
    return cache && cache->GetSibling(sibling.m_handle, m_handle);
}

bool CDevNode::GetEnumKeyPath(ci_wstring& path) const
{
    if (!GetDeviceID(path))
        return false;
    path.insert(0, kEnumKey);
    return true;
}

bool CDevNode::GetDeviceParametersPath(ci_wstring& path) const
{
    if (!GetEnumKeyPath(path))
        return false;
    path += L"\\Device Parameters";
    return true;
}

bool CDevNode::ListsId(ULONG property, const ci_wstring& id) const
{
    std::vector<ci_wstring> ids;
    return GetRegistryPropertyList(property, ids) && std::ranges::find(ids, id) != ids.end();
}

} // namespace XVDeviceManager
