#include "devicemanager/USBDevice.h"

#include "devicemanager/DevNodeManager.h"
#include "devicemanager/DeviceClasses.h"
#include "devicemanager/Exceptions.h"
#include "devicemanager/PrintUtil.h"
#include "utils/SxSConfig.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVUtils::ci_wstring_view;
using XVUtils::CProgressAggregator;
using XVUtils::IProgress;

namespace XVDeviceManager {

namespace {

constexpr ci_wstring_view kDeviceIdStart = L"USB\\VID_";
constexpr size_t kPortNameLength = 6;
constexpr DWORD kFinishInstallActionFlag = 0x20000; // CONFIGFLAG_FINISHINSTALL_ACTION

// Windows puts everything that it takes for built in, a printer on a port marked as internal too, into this container.
constexpr wchar_t kComputerContainerId[] = L"{00000000-0000-0000-ffff-ffffffffffff}";

// What a device's node is recognised by.
struct WantedDevice {
    ci_wstring serialNumber;
    ci_wstring instanceIdEnd;
    bool presentOnly;
};

// These readers give an empty text for what cannot be read.

ci_wstring InstanceId(CDevNode node)
{
    ci_wstring id;
    node.GetDeviceID(id);
    return id;
}

ci_wstring ContainerId(CDevNode node)
{
    ci_wstring id;
    node.GetEnumValue(L"ContainerID", id);
    return id;
}

ci_wstring DriverValue(CDevNode node, const wchar_t* name)
{
    ci_wstring value;
    node.GetDriverValue(name, value);
    return value;
}

ci_wstring StillImagePath(CDevNode node)
{
    ci_wstring path;
    node.GetDevicePath(kStillImageInterface, path);
    return path;
}

ci_wstring ParentsPrinterPath(CDevNode node)
{
    ci_wstring path;
    if (CDevNode parent; node.GetParent(parent))
        parent.GetDevicePath(kUsbPrintInterface, path);
    return path;
}

ci_wstring DriverName(CDevNode node)
{
    return DriverValue(node, L"DriverDesc");
}

DWORD DeviceParameter(CDevNode node, const wchar_t* name)
{
    DWORD value = 0;
    node.GetDeviceParameter(name, value);
    return value;
}

bool LooksLikePortName(std::wstring_view id)
{
    return id.size() == kPortNameLength && id.starts_with(L"USB");
}

// The node of a port's print queue lies two levels below its device. On a computer without any such node, what looks
// like a port name can only be a serial number.
HRESULT ResolvePortName(const wchar_t* portName, WantedDevice& wanted)
{
    DevNodeList queues;
    XV_RETURN_IF_FAILED(CDevNodeManager().GetDevices(nullptr, L"USBPRINT", &queues, nullptr));

    for (const CDevNode queue : queues) {
        ci_wstring port;
        CDevNode parent;
        CDevNode device;
        if ((!wanted.presentOnly || queue.IsPresent()) && queue.GetPortName(port) && port == portName &&
            queue.GetParent(parent) && parent.GetParent(device) && device.GetInstanceIDPart(wanted.serialNumber)) {
            device.GetDeviceID(wanted.instanceIdEnd);
            return S_OK;
        }
    }
    return queues.empty() ? S_OK : E_DM_DEVICENOTFOUND;
}

bool IsWanted(CDevNode node, const WantedDevice& wanted)
{
    ci_wstring serialNumber;
    return (!wanted.presentOnly || node.IsPresent()) && node.GetInstanceIDPart(serialNumber) &&
           serialNumber == wanted.serialNumber && InstanceId(node).ends_with(wanted.instanceIdEnd);
}

// Finding nothing is a success that leaves `found` alone.
HRESULT FindNode(const DevNodeList& nodes, const WantedDevice& wanted, CDevNode& found, IProgress& progress)
{
    CProgressAggregator steps(&progress, static_cast<unsigned>(nodes.size()));
    for (const CDevNode node : nodes) {
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
        if (IsWanted(node, wanted)) {
            found = node;
            break;
        }
    }
    return S_OK;
}

bool NamesWholeDevice(const ci_wstring& deviceId)
{
    const size_t productId = deviceId.find(L"&PID_", kDeviceIdStart.size());
    return deviceId.starts_with(kDeviceIdStart) && productId != ci_wstring::npos &&
           deviceId.find(L"&MI_", productId) == ci_wstring::npos;
}

bool IsHub(CDevNode node)
{
    std::vector<ci_wstring> ids;
    node.GetRegistryPropertyList(CM_DRP_COMPATIBLEIDS, ids);
    return std::ranges::any_of(ids, [](const auto& id) { return id == L"USB\\Class_09" || id == L"USB\\HubClass"; });
}

// The container also holds nodes that Windows made for the device elsewhere in the tree.
HRESULT RemoveNodes(CDevNode node, IProgress* progress)
{
    // The value goes with the node.
    const ci_wstring containerId = ContainerId(node);

    CDevNodeManager nodeManager;
    const HRESULT result = nodeManager.UninstallDevice(node, progress);
    if (result == Error_Cancelled || containerId.empty() || containerId == kComputerContainerId)
        return result;
    const HRESULT containerResult = nodeManager.UninstallDeviceContainerNodes(containerId, nullptr);
    return result == S_OK ? containerResult : result;
}

void DeleteJobs(const IDeviceFunction& queue)
{
    const ci_wstring& name = queue.GetFriendlyName();
    if (const HRESULT result = CPrintUtil::DeleteAllPrintJobs(name); FAILED(result))
        XV_LOG_WARNING(L"CPrintUtil::DeleteAllPrintJobs(%s) failed with error %d", name, result);
}

// A driver that stays is no failure: another device may be using it.
void RemoveDriver(const IDeviceFunction& queue, CRestartTracker& restart)
{
    const ci_wstring& name = queue.GetDriverName();
    const HRESULT result = CPrintUtil::UninstallPrinterDriver(name);
    if (result == E_DM_REBOOTREQUIRED)
        XV_LOG_WARNING(L"CPrintUtil::UninstallPrinterDriver(%s) requires reboot", name);
    if (FAILED(restart.Absorb(result)))
        XV_LOG_ERROR(L"CPrintUtil::UninstallPrinterDriver(%s) failed with error %d", name, result);
}

} // namespace

HRESULT CUSBDevice::Init(const wchar_t* id, IProgress* progress, bool presentOnly)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!id || !*id, E_DM_INVALIDARG);
    try {
        CProgressAggregator steps(progress, 3);
        WantedDevice wanted = {id, id, presentOnly};
        if (LooksLikePortName(id))
            XV_RETURN_IF_FAILED(ResolvePortName(id, wanted));

        DevNodeList nodes;
        XV_RETURN_IF_FAILED(CDevNodeManager().GetDevices(nullptr, L"USB", &nodes, &steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        CDevNode node;
        XV_RETURN_IF_FAILED(FindNode(nodes, wanted, node, steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
        XV_RETURN_IF(node.GetHandle() == 0, E_DM_DEVICENOTFOUND);

        XV_RETURN_IF_FAILED(Init(node, &steps));
        XV_RETURN(steps.NextStep() ? S_OK : Error_Cancelled);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CUSBDevice::Init(CDevNode node, IProgress* progress)
{
    XV_LOG_FUNCTION();
    try {
        ci_wstring deviceId;
        XV_RETURN_IF(!node.GetDeviceIDPart(deviceId) || !NamesWholeDevice(deviceId), E_DM_INVALIDARG);
        // Without a configured id, every model will do.
        XV_RETURN_IF(deviceId.find(XVUtils::CSxSConfig::GetUSBID().c_str()) == ci_wstring::npos, E_DM_UNSUPPORTEDMODEL);
        XV_RETURN_IF(IsHub(node), E_DM_INVALIDARG);
        XV_RETURN_IF(!node.GetInstanceIDPart(m_serialNumber) || !node.GetDeviceID(m_instanceId), E_DM_INVALIDARG);

        m_node = node;
        XV_RETURN(Refresh(progress));
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

bool CUSBDevice::IsInstalled() const
{
    XV_LOG_FUNCTION();
    return m_node.HasDeviceID();
}

bool CUSBDevice::IsOnline() const
{
    XV_LOG_FUNCTION();
    return m_node.IsPresent();
}

ConnectionType CUSBDevice::GetConnectionType() const
{
    XV_LOG_FUNCTION();
    return ConnectionType_USB;
}

HRESULT CUSBDevice::Refresh(IProgress* progress)
{
    XV_LOG_FUNCTION();
    try {
        CProgressAggregator steps(progress, 2);
        const bool cancelled = !steps.Refresh();
        m_containerId = ContainerId(m_node);
        XV_RETURN_IF(cancelled, Error_Cancelled);

        DevNodeList nodes = {m_node};
        XV_RETURN_IF_FAILED(CDevNodeManager().GetDeviceChildren(m_node, &nodes, &steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        XV_RETURN_IF_FAILED(ReadNodes(nodes, steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
        ChooseModelName();
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CUSBDevice::Install(IProgress*)
{
    XV_LOG_FUNCTION();
    XV_RETURN(IsInstalled() ? E_DM_ALREADYINSTALLED : E_DM_NOTSUPPORTED);
}

HRESULT CUSBDevice::Uninstall(IProgress* progress, bool)
{
    XV_LOG_FUNCTION();
    try {
        XV_RETURN_IF(!IsInstalled(), E_DM_DEVICENOTAVAILABLE);
        CProgressAggregator steps(progress, 1);
        XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);

        const IDeviceFunction* print = FindFunction(FunctionType_Print);
        if (print)
            DeleteJobs(*print);

        CRestartTracker restart;
        const HRESULT removal = RemoveNodes(m_node, progress);
        if (removal == E_DM_REBOOTREQUIRED)
            XV_LOG_WARNING(L"Deleting devnode for %s requires reboot", m_serialNumber);
        XV_RETURN_IF_FAILED(restart.Absorb(removal));

        if (print)
            RemoveDriver(*print, restart);
        if (const IDeviceFunction* fax = FindFunction(FunctionType_Fax)) {
            DeleteJobs(*fax);
            RemoveDriver(*fax, restart);
        }
        XV_RETURN(restart.Result());
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

const ci_wstring& CUSBDevice::GetDevNodeInstanceID() const
{
    XV_LOG_FUNCTION();
    return m_instanceId;
}

const std::vector<ci_wstring>& CUSBDevice::GetBadDevNodeInstanceIDList() const
{
    XV_LOG_FUNCTION();
    return m_badNodeIds;
}

HRESULT CUSBDevice::ReadNodes(const DevNodeList& nodes, IProgress& progress)
{
    ClearFunctions();
    m_hasBadDevNode = false;
    m_hasDevNodeWithoutDriver = false;
    m_badNodeIds.clear();

    CProgressAggregator steps(&progress, static_cast<unsigned>(nodes.size()));
    for (const CDevNode node : nodes) {
        CheckHealth(node);
        ScanDevNode(node);
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
    }
    return S_OK;
}

void CUSBDevice::CheckHealth(CDevNode node)
{
    DWORD flags = 0;
    if (node.GetRegistryProperty(CM_DRP_CONFIGFLAGS, flags) && (flags == 0 || flags == kFinishInstallActionFlag)) {
        if (!DriverName(node).empty())
            return;
        m_hasDevNodeWithoutDriver = true;
    }
    m_hasBadDevNode = true;
    m_badNodeIds.push_back(InstanceId(node));
}

// A node makes at most one function, and the first node that offers a function keeps it.
void CUSBDevice::ScanDevNode(CDevNode node)
{
    XV_LOG_FUNCTION();
    GUID setupClass = {};
    if (!node.GetClassGUID(setupClass))
        return;

    if (setupClass == kPrinterClass)
        ScanPrinterNode(node);
    else if (setupClass == kUsbClass)
        ScanUsbNode(node);
    else if (setupClass == kImageClass && !HasFunction(FunctionType_Scan))
        SetFunction(FunctionType_Scan, DriverValue(node, L"FriendlyName"), DriverName(node), StillImagePath(node));
    else if (setupClass == kDiskDriveClass && !HasFunction(FunctionType_Storage))
        ScanDiskNode(node);
}

void CUSBDevice::ScanPrinterNode(CDevNode node)
{
    const DWORD fax = DeviceParameter(node, L"Fax");
    const FunctionType type = fax == 0 ? FunctionType_Print : FunctionType_Fax;
    if (fax > 1 || HasFunction(type))
        return;

    ci_wstring printerName;
    CPrintUtil::FindPrinterName(InstanceId(node), printerName);
    SetFunction(type, printerName, DriverName(node), ParentsPrinterPath(node));
    if (type == FunctionType_Print && m_printerModelName.empty())
        m_printerModelName = DriverValue(node, L"ModelName");
}

void CUSBDevice::ScanUsbNode(CDevNode node)
{
    if (!HasFunction(FunctionType_REST) && DeviceParameter(node, L"REST") == 1) {
        ci_wstring name;
        if (node.GetDriverValue(L"CreateFileName", name))
            name = L"REST(" + name + L")";
        const ci_wstring path = StillImagePath(node);
        if (path.empty())
            m_hasBadDevNode = true;
        SetFunction(FunctionType_REST, name, DriverName(node), path);
    } else if (!HasFunction(FunctionType_Fax) && DeviceParameter(node, L"FaxStub") == 1) {
        SetFunction(FunctionType_Fax, L"FaxStub", DriverName(node), ParentsPrinterPath(node));
    }
}

void CUSBDevice::ScanDiskNode(CDevNode node)
{
    ci_wstring name;
    ci_wstring drive;
    node.GetRegistryProperty(CM_DRP_FRIENDLYNAME, name);
    node.GetDriveLetter(drive);
    SetFunction(FunctionType_Storage, name, DriverName(node), drive);
}

void CUSBDevice::ChooseModelName()
{
    if (!m_printerModelName.empty()) {
        m_modelName = m_printerModelName;
        return;
    }
    for (const FunctionType type : {FunctionType_REST, FunctionType_Reserved, FunctionType_Storage, FunctionType_Fax,
                                    FunctionType_Scan, FunctionType_Print}) {
        if (const IDeviceFunction* function = FindFunction(type); function && !function->GetDriverName().empty()) {
            m_modelName = function->GetDriverName();
            return;
        }
    }
}

} // namespace XVDeviceManager
