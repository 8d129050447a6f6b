#include "devicemanager/DevNodeManager.h"

#include "devicemanager/Exceptions.h"
#include "devicemanager/SizedRecord.h"
#include "winapi/Handles.h"
#include "winapi/SetupApi.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVUtils::CProgressAggregator;
using XVUtils::IProgress;
using XVWinApi::g_pSetupApi;

namespace XVDeviceManager {

namespace {

void DestroySet(HDEVINFO set)
{
    if (!g_pSetupApi->DestroyDeviceInfoList(set))
        XV_LOG_ERROR(L"DestroyDeviceInfoList failed, err=%d", ::GetLastError());
}

using DeviceSet = XVWinApi::TUniqueResource<HDEVINFO, DestroySet>;

HRESULT MapLastError()
{
    return CDevNodeManager::MapWin32Error(::GetLastError());
}

HRESULT AppendNodes(const GUID* setupClass, const wchar_t* enumerator, DWORD flags, DevNodeList& nodes,
                    IProgress& progress)
{
    const DeviceSet set(g_pSetupApi->GetClassDevs(setupClass, enumerator, nullptr, flags));
    XV_FAIL_IF(!set, MapLastError(), L"GetClassDevs failed, err=%d", ::GetLastError());

    auto record = SizedRecord<SP_DEVINFO_DATA>();
    for (DWORD index = 0; g_pSetupApi->EnumDeviceInfo(set.get(), index, &record); ++index) {
        XV_RETURN_IF(!progress.Refresh(), Error_Cancelled);
        nodes.emplace_back(record.DevInst);
    }
    return ::GetLastError() == ERROR_NO_MORE_ITEMS ? S_OK : MapLastError();
}

DevNodeList FollowingSiblings(CDevNode node)
{
    DevNodeList siblings;
    while (node.GetSibling(node))
        siblings.push_back(node);
    return siblings;
}

bool IsInContainer(CDevNode node, const ci_wstring& containerId)
{
    ci_wstring own;
    return node.GetEnumValue(L"ContainerID", own) && XVUtils::ToWide(own) == XVUtils::ToWide(containerId);
}

// The last step of a removal, which may have asked for a restart.
HRESULT FinishRemoval(HRESULT result, CProgressAggregator& steps)
{
    const bool removed = SUCCEEDED(result) || result == E_DM_REBOOTREQUIRED;
    return removed && !steps.NextStep() ? Error_Cancelled : result;
}

HRESULT CallRemover(HDEVINFO set, SP_DEVINFO_DATA& record)
{
    SP_REMOVEDEVICE_PARAMS removal = {{sizeof(SP_CLASSINSTALL_HEADER), DIF_REMOVE}, DI_REMOVEDEVICE_GLOBAL, 0};
    if (!g_pSetupApi->SetClassInstallParams(set, &record, &removal.ClassInstallHeader, sizeof(removal)))
        XV_LOG_ERROR(L"SetClassInstallParams failed, err=%d", ::GetLastError());

    if (!g_pSetupApi->CallClassInstaller(DIF_REMOVE, set, &record)) {
        XV_LOG_ERROR(L"CallClassInstaller(DIF_REMOVE) failed, err=%d", ::GetLastError());
        return ::GetLastError() == ERROR_NO_SUCH_DEVINST ? S_OK : MapLastError();
    }

    auto outcome = SizedRecord<SP_DEVINSTALL_PARAMS_W>();
    const bool needsRestart = g_pSetupApi->GetDeviceInstallParams(set, &record, &outcome) &&
                              (outcome.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT));
    return needsRestart ? E_DM_REBOOTREQUIRED : S_OK;
}

} // namespace

CDevNodeManager::CDevNodeManager()
{
    XV_LOG_FUNCTION();
}

CDevNodeManager::~CDevNodeManager()
{
    XV_LOG_FUNCTION();
}

HRESULT CDevNodeManager::GetDevices(const GUID* setupClass, const wchar_t* enumerator, DevNodeList* nodes,
                                    IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!nodes, E_DM_INVALIDARG);
    try {
        CProgressAggregator steps(progress, 1);
        const DWORD flags = setupClass ? DIGCF_PROFILE : DIGCF_PROFILE | DIGCF_ALLCLASSES;
        XV_RETURN_IF_FAILED(AppendNodes(setupClass, enumerator, flags, *nodes, steps));
        XV_RETURN(steps.NextStep() ? S_OK : Error_Cancelled);
    }
    XV_DM_CATCH_RETURN(E_DM_NOTINITIALIZED)
}

HRESULT CDevNodeManager::GetDeviceChildren(CDevNode node, DevNodeList* nodes, IProgress* progress)
{
    XV_LOG_FUNCTION();
    try {
        XV_RETURN_IF(!node.HasDeviceID() || !nodes, E_DM_INVALIDARG);
        CProgressAggregator steps(progress, 3);
        CDevNode firstChild;
        XV_RETURN_IF(!node.GetChild(firstChild, &steps), S_OK);
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        XV_RETURN_IF_FAILED(AppendSubtree(firstChild, *nodes, steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        if (const DevNodeList siblings = FollowingSiblings(firstChild); !siblings.empty()) {
            CProgressAggregator siblingSteps(&steps, static_cast<unsigned>(siblings.size()));
            for (const CDevNode sibling : siblings) {
                XV_RETURN_IF_FAILED(AppendSubtree(sibling, *nodes, siblingSteps));
                XV_RETURN_IF(!siblingSteps.NextStep(), Error_Cancelled);
            }
        }
        XV_RETURN(steps.NextStep() ? S_OK : Error_Cancelled);
    }
    XV_DM_CATCH_RETURN(E_DM_NOTINITIALIZED)
}

HRESULT CDevNodeManager::UninstallDevice(CDevNode node, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(node.GetHandle() == 0, E_DM_DEVICENOTFOUND);
    try {
        CProgressAggregator steps(progress, 2);
        DevNodeList nodes;
        XV_RETURN_IF_FAILED(AppendSubtree(node, nodes, steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
        XV_RETURN(FinishRemoval(RemoveDevNodes(nodes, &steps), steps));
    }
    XV_DM_CATCH_RETURN(E_DM_NOTINITIALIZED)
}

HRESULT CDevNodeManager::UninstallDeviceContainerNodes(const ci_wstring& containerId, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(containerId.empty(), E_DM_INVALIDARG);
    try {
        CProgressAggregator steps(progress, 1);
        DevNodeList nodes;
        XV_RETURN_IF_FAILED(AppendNodes(nullptr, nullptr, DIGCF_ALLCLASSES, nodes, steps));
        std::erase_if(nodes, [&](CDevNode node) { return !IsInContainer(node, containerId); });
        XV_RETURN(FinishRemoval(RemoveDevNodes(nodes, &steps), steps));
    } catch (...) {
        XV_RETURN(E_DM_NOTINITIALIZED);
    }
}

HRESULT CDevNodeManager::MapWin32Error(DWORD error)
{
    XV_LOG_FUNCTION();
    switch (error) {
    case ERROR_ACCESS_DENIED:
        XV_RETURN(E_DM_ACCESSDENIED);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        XV_RETURN(E_DM_OUTOFMEMORY);
    case ERROR_BAD_UNIT:
    case ERROR_SYSTEM_DEVICE_NOT_FOUND:
        XV_RETURN(E_DM_DEVICENOTFOUND);
    case ERROR_DEV_NOT_EXIST:
        XV_RETURN(E_DM_DEVICENOTAVAILABLE);
    case ERROR_INVALID_PARAMETER:
        XV_RETURN(E_DM_INVALIDARG);
    default:
        XV_RETURN(E_DM_FAIL);
    }
}

HRESULT CDevNodeManager::AppendSubtree(CDevNode node, DevNodeList& nodes, IProgress& progress)
{
    nodes.push_back(node);
    return GetDeviceChildren(node, &nodes, &progress);
}

HRESULT CDevNodeManager::RemoveDevNodes(const DevNodeList& nodes, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(nodes.empty(), S_OK);

    CProgressAggregator steps(progress, static_cast<unsigned>(nodes.size()));
    CRestartTracker restart;
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        XV_RETURN_IF_FAILED(restart.Absorb(RemoveDevNode(*node)));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
    }
    XV_RETURN(restart.Result());
}

HRESULT CDevNodeManager::RemoveDevNode(CDevNode node)
{
    XV_LOG_FUNCTION();
    ci_wstring id;
    XV_RETURN_IF(!node.GetDeviceID(id), S_OK);

    GUID setupClass = {};
    const DeviceSet set(
        g_pSetupApi->CreateDeviceInfoList(node.GetClassGUID(setupClass) ? &setupClass : nullptr, nullptr));
    XV_FAIL_IF(!set, MapLastError(), L"CreateDeviceInfoList failed, err=%d", ::GetLastError());

    auto record = SizedRecord<SP_DEVINFO_DATA>();
    XV_FAIL_IF(!g_pSetupApi->OpenDeviceInfo(set.get(), id.c_str(), nullptr, 0, &record), MapLastError(),
               L"OpenDeviceInfo(%s) failed, err=%d", id, ::GetLastError());
    XV_RETURN(CallRemover(set.get(), record));
}

} // namespace XVDeviceManager
