// From Windows 8 on, a device on the local subnet gets its printer from Windows itself: it is found by a directed
// WS-Discovery probe and associated with the computer.

#include "devicemanager/Exceptions.h"
#include "devicemanager/PrintUtil.h"
#include "devicemanager/network/FunctionInstances.h"
#include "devicemanager/network/NetworkDevice.h"
#include "devicemanager/network/WsdPrinters.h"
#include "winapi/KernelApi.h"
#include "winapi/RegistryApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/SpoolerApi.h"

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {

using namespace XVUtils;
using namespace XVWinApi;

namespace {

constexpr DWORD kFindTimeoutMs = 60'000;
constexpr DWORD kInstallTimeoutMs = 360'000;
constexpr unsigned kReadinessPolls = 300;
constexpr DWORD kReadinessPauseMs = 1000;

constexpr wchar_t kDiscoveryEndpoint[] = L"/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery";
constexpr wchar_t kMigrationKey[] = LR"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\Print\PrinterMigration)";

void LogSkipped(CPnpInstances::Skipped reason, DWORD position)
{
    if (reason == CPnpInstances::Skipped::NoItem)
        XV_LOG_INFO(0, L"FD - pFunctionInstanceCollection->Item(i, &pFunctionInstance); failed for i =%d", position);
    else if (reason == CPnpInstances::Skipped::NoStore)
        XV_LOG_INFO(0, L"FD - Open Store failed for i = %d", position);
    else if (reason == CPnpInstances::Skipped::NoValue)
        XV_LOG_INFO(0, L"FD - Reading the global identity failed for i = %d", position);
}

HRESULT DeleteQueue(ci_wstring printerName)
{
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    UniquePrinter printer;
    XV_FAIL_IF(!g_pSpoolerApi->OpenPrinter(printerName.data(), printer.put(), &access), E_DM_DEVICENOTFOUND,
               L"CNetworkDevice::UninstallWSDPrint() - Failed to OpenPrinter() - %08X", ::GetLastError());
    XV_FAIL_IF(!g_pSpoolerApi->DeletePrinter(printer.get()), E_DM_DEVICENOTFOUND,
               L"CNetworkDevice::UninstallWSDPrint() - Failed to DeletePrinter() - %08X", ::GetLastError());
    return S_OK;
}

} // namespace

HRESULT CNetworkDevice::InstallWsdPrint(IProgress* progress)
{
    const auto install = [&]() -> HRESULT {
        try {
            const bool saved = SaveDeviceInfo();
            if (!saved)
                XV_LOG_ERROR(L"SaveDeviceInfo failed");
            XV_RETURN_IF_FAILED(RunWsdQuery(progress));
            XV_FAIL_IF(!SaveWsdInstall(true), E_DM_FAIL, L"Failed to save WSDInstall");
            XV_RETURN_IF_FAILED(RecordPrinter());
            return saved ? S_OK : E_DM_FAIL;
        }
        XV_DM_CATCH_RETURN(E_DM_FAIL)
    };

    const HRESULT hr = install();
    if (FAILED(hr))
        RollBackInstall();
    else
        m_hasBadDevNode = false;
    return hr;
}

// When this returns, no notification is at work on the record any more.
HRESULT CNetworkDevice::RunWsdQuery(IProgress* progress)
{
    ComPtr<IFunctionDiscovery> discovery;
    XV_FAIL_IF(FAILED(CreateFunctionDiscovery(CLSCTX_ALL, discovery)), E_DM_NOTINITIALIZED,
               L"FD failed to CoCreate an FD for install.");

    ComPtr<IFunctionInstanceCollectionQuery> query;
    const HRESULT hr =
        discovery->CreateInstanceCollectionQuery(FCTN_CATEGORY_WSDISCOVERY, nullptr, TRUE, this, nullptr, query.put());
    XV_FAIL_IF(FAILED(hr) || !query, E_DM_NOTINITIALIZED, L"FD failed to create query instance for %s to install.",
               m_ipAddress);

    const ci_wstring endpoint = L"http://" + m_ipAddress + kDiscoveryEndpoint;
    XV_FAIL_IF(FAILED(query->AddQueryConstraint(PROVIDERWSD_QUERYCONSTRAINT_DIRECTEDADDRESS, endpoint.c_str())),
               E_DM_NOTINITIALIZED, L"FD failed to AddQueryConstraint for %s to install.", m_ipAddress);

    CProgressAggregator steps(progress, 1);
    m_wsdLink.Begin(steps);
    const ScopeExit stopNotification([this] { m_wsdLink.End(); });

    ComPtr<IFunctionInstanceCollection> unused;
    XV_FAIL_IF(query->Execute(unused.put()) != E_PENDING, E_DM_NOTINITIALIZED,
               L"FD failed to execute query instance to install.");
    return AwaitWsdInstall();
}

HRESULT CNetworkDevice::AwaitWsdInstall() const
{
    using Wait = CWsdInstallLink::Wait;

    Wait wait = m_wsdLink.WaitUntilFound(kFindTimeoutMs);
    XV_FAIL_IF(wait == Wait::TimedOut, E_DM_TIMEOUT, L"FD - Timed-out discovering device at %s.", m_ipAddress);

    WsdOutcome outcome = WsdOutcome::UnknownError;
    if (wait == Wait::Done) {
        XV_LOG_INFO(0, L"Waiting for install to complete.");
        wait = m_wsdLink.WaitForOutcome(kInstallTimeoutMs, outcome);
    }
    XV_FAIL_IF(wait == Wait::Failed, E_DM_FAIL, L"FD failed to wait for the device, err=%d", ::GetLastError());
    XV_FAIL_IF(wait == Wait::TimedOut, E_DM_TIMEOUT, L"FD timed-out waiting to install device.");

    XV_FAIL_IF(outcome == WsdOutcome::TimedOut, E_DM_TIMEOUT, L"FD timed-out installing device.");
    XV_FAIL_IF(outcome == WsdOutcome::Cancelled, Error_Cancelled, L"User cancelled installing device.");
    XV_FAIL_IF(outcome == WsdOutcome::UnknownError, E_DM_NOTINITIALIZED, L"FD unknown error installing device.");
    XV_LOG_INFO(0, L"FD successfully installed device.");
    return S_OK;
}

STDMETHODIMP CNetworkDevice::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IFunctionDiscoveryNotification))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IFunctionDiscoveryNotification*>(this);
    return S_OK;
}

STDMETHODIMP CNetworkDevice::OnUpdate(QueryUpdateAction action, FDQUERYCONTEXT, IFunctionInstance* instance)
{
    XV_LOG_FUNCTION();
    if (action == QUA_REMOVE)
        XV_LOG_INFO(0, L"QUA_REMOVE");
    if (action == QUA_CHANGE)
        XV_LOG_INFO(0, L"QUA_CHANGE");
    XV_RETURN_IF(action != QUA_ADD, S_OK);

    XV_LOG_INFO(0, L"QUA_ADD");
    if (const auto atWork = m_wsdLink.Enter()) {
        m_wsdLink.SignalFound();
        if (DoWsdInstall(instance))
            XV_LOG_INFO(0, L"Install completed");
        else
            XV_LOG_ERROR(L"Install failed");
    }
    XV_RETURN(S_OK);
}

STDMETHODIMP CNetworkDevice::OnError(HRESULT error, FDQUERYCONTEXT, const WCHAR*)
{
    XV_LOG_FUNCTION();
    XV_LOG_ERROR(L"****** FD ERROR: 0x%08x\n", error);
    XV_RETURN(S_OK);
}

STDMETHODIMP CNetworkDevice::OnEvent(DWORD eventId, FDQUERYCONTEXT, const WCHAR*)
{
    XV_LOG_FUNCTION();
    XV_LOG_INFO(0, L"IFunctionDiscovery Event: %d", eventId);
    if (eventId == FD_EVENTID_SEARCHCOMPLETE)
        XV_LOG_INFO(0, L"Got the FD_EVENTID_SEARCHCOMPLETE event.");
    XV_RETURN(S_OK);
}

bool CNetworkDevice::DoWsdInstall(IFunctionInstance* instance)
{
    XV_LOG_PREDICATE();
    m_wsdInstall = true;
    WsdOutcome outcome = WsdOutcome::UnknownError;
    try {
        if (SUCCEEDED(Associate(instance)))
            outcome = AwaitWsdPrinter();
    } catch (...) {
        XV_LOG_EXCEPTION(L"Exception caught");
    }
    m_wsdLink.SignalOutcome(outcome);
    XV_RETURN(outcome == WsdOutcome::Success);
}

HRESULT CNetworkDevice::Associate(IFunctionInstance* instance)
{
    CFunctionInstance found(instance);
    ComPtr<IPNPXAssociation> association;
    XV_FAIL_IF_FAILED(found.QueryAssociation(association), L"FD failed to query association service.");
    XV_FAIL_IF_FAILED(association->Associate(nullptr), L"FD failed to associate the device.");
    XV_FAIL_IF_FAILED(found.OpenPropertyStore(), L"FD failed to open the property store.");

    const std::optional<ci_wstring> name = found.GetText(PKEY_Device_FriendlyName);
    if (!name)
        XV_FAIL(E_DM_FAIL, L"FD failed to get PKEY_Device_FriendlyName from the property store.");
    m_wsdPrinterName = *name;
    return S_OK;
}

WsdOutcome CNetworkDevice::AwaitWsdPrinter()
{
    for (unsigned poll = 1; !IsWsdPrinterReady(); ++poll) {
        if (poll == kReadinessPolls) {
            XV_LOG_INFO(0, L"Timed-out Waiting for %s to be ready", m_wsdPrinterName);
            return WsdOutcome::TimedOut;
        }
        XV_LOG_INFO(0, L"Waiting for %s to be ready", m_wsdPrinterName);
        g_pKernelApi->Sleep(kReadinessPauseMs);
        if (!m_wsdLink.MayGoOn())
            return WsdOutcome::Cancelled;
    }
    return WsdOutcome::Success;
}

bool CNetworkDevice::IsWsdPrinterReady()
{
    ci_wstring& instanceId = m_printer.instanceId;
    if (FAILED(CPrintUtil::GetPrinterDataValue(m_wsdPrinterName, L"PnPData", L"DeviceInstanceId", instanceId)) ||
        instanceId.empty())
        return false;
    XV_LOG_INFO(0, L"DeviceInstanceID is %s", instanceId);
    return true;
}

HRESULT CNetworkDevice::UninstallWSDPrint(bool force)
{
    XV_LOG_FUNCTION();
    DeletePrintJobs(FunctionType_Print);
    HRESULT hr = DeleteAssociation();
    if (FAILED(hr)) {
        hr = DeleteWsdPrinter();
        DeleteMigrationKey();
    }
    if (SUCCEEDED(hr))
        hr = RemoveDriver(FunctionType_Print, force);
    ClearFunction(FunctionType_Print);
    XV_RETURN(force ? S_OK : hr);
}

HRESULT CNetworkDevice::DeleteAssociation() const
{
    XV_LOG_INFO(0, L"FD - Deleting the device instance from the Association database");
    ComPtr<IFunctionDiscovery> discovery;
    XV_FAIL_IF_FAILED(CreateFunctionDiscovery(CLSCTX_INPROC_SERVER, discovery),
                      L"FD - Failed to CoCreate an FD instance");
    CPnpInstances instances;
    XV_FAIL_IF_FAILED(instances.Load(*discovery), L"FD - Failed to get InstanceCollection");

    const auto match = instances.Find(PKEY_PNPX_GlobalIdentity, m_guid, LogSkipped);
    if (!match)
        XV_FAIL(E_DM_FAIL, L"FD - Failed to the IFunctionInstance of the device to delete.");

    ComPtr<IPNPXAssociation> association;
    if (FAILED(match->instance.QueryAssociation(association))) {
        XV_LOG_INFO(0, L"FD - pFunctionInstance->QueryService(); failed for i =%d", match->position);
        return E_DM_FAIL;
    }
    XV_FAIL_IF_FAILED(association->Delete(nullptr), L"FD - Failed to delete device");
    XV_LOG_INFO(0, L"FD - Succeeded deleting device");
    return S_OK;
}

// Only the container id tells this device's printer from those of other devices of the same model.
HRESULT CNetworkDevice::DeleteWsdPrinter() const
try {
    const std::vector<SpoolerPrinter> printers = ListPrinters();
    XV_RETURN_IF(printers.empty(), E_DM_FAIL);
    for (const SpoolerPrinter& printer : printers) {
        const std::optional<CDevNode> node = FindWsdNode(printer, PortLine::Written);
        ci_wstring containerId;
        if (node && node->GetEnumValue(L"ContainerID", containerId) && !containerId.empty() &&
            containerId == m_containerId)
            return DeleteQueue(printer.name);
    }
    return E_DM_DEVICENOTFOUND;
}
XV_DM_CATCH_RETURN(E_DM_FAIL)

// An empty name would delete the key of all devices.
void CNetworkDevice::DeleteMigrationKey() const
{
    UniqueRegKey key;
    if (!m_serialNumber.empty() && IsUsableAsName(m_serialNumber) &&
        g_pRegistryApi->OpenKey(HKEY_LOCAL_MACHINE, kMigrationKey, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS)
        g_pRegistryApi->DeleteKey(key.get(), m_serialNumber.c_str());
}

} // namespace XVDeviceManager
