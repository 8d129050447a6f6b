#include "devicemanager/network/NewDevNode.h"

#include "logging/Log.h"
#include "utils/CommonErrors.h"
#include "winapi/SetupApi.h"

#include <array>

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {

using XVWinApi::g_pSetupApi;

namespace {

constexpr std::pair<DI_FUNCTION, const wchar_t*> kInstallerCalls[] = {
    {DIF_SELECTBESTCOMPATDRV, L"DIF_SELECTBESTCOMPATDRV"}, {DIF_ALLOW_INSTALL, L"DIF_ALLOW_INSTALL"},
    {DIF_INSTALLDEVICEFILES, L"DIF_INSTALLDEVICEFILES"},   {DIF_REGISTER_COINSTALLERS, L"DIF_REGISTER_COINSTALLERS"},
    {DIF_INSTALLINTERFACES, L"DIF_INSTALLINTERFACES"},     {DIF_INSTALLDEVICE, L"DIF_INSTALLDEVICE"},
};
static_assert(CNewDevNode::kInstallSteps == 1 + std::size(kInstallerCalls));

} // namespace

CNewDevNode::~CNewDevNode()
{
    if (m_hasDriverList && !g_pSetupApi->DestroyDriverInfoList(m_set, &m_data, SPDIT_COMPATDRIVER))
        XV_LOG_ERROR(L"DestroyDriverInfoList failed, err=%d", ::GetLastError());
    if (m_removeNode)
        CallInstaller(DIF_REMOVE, L"DIF_REMOVE");
    if (m_set != INVALID_HANDLE_VALUE && !g_pSetupApi->DestroyDeviceInfoList(m_set))
        XV_LOG_ERROR(L"DestroyDeviceInfoList failed, err=%d", ::GetLastError());
}

HRESULT CNewDevNode::CreateSet()
{
    m_set = g_pSetupApi->CreateDeviceInfoList(m_class, nullptr);
    XV_FAIL_IF(m_set == INVALID_HANDLE_VALUE, E_DM_FAIL, L"CreateDeviceInfoList(%s) failed, err=%d", m_deviceName,
               ::GetLastError());
    return S_OK;
}

HRESULT CNewDevNode::Register(const XVUtils::ci_wstring& description, const std::wstring& hardwareId)
{
    const GUID setupClass = m_class ? *m_class : GUID{};
    XV_FAIL_IF(!g_pSetupApi->CreateDeviceInfo(m_set, m_deviceName, &setupClass, description.c_str(), nullptr,
                                              DICD_GENERATE_ID, &m_data),
               E_DM_FAIL, L"CreateDeviceInfo(%s) failed, err=%d", m_deviceName, ::GetLastError());
    m_removeNode = true;

    const std::wstring idList = hardwareId + L'\0';
    const auto size = static_cast<ULONG>((idList.size() + 1) * sizeof(wchar_t));
    const CONFIGRET result =
        g_pSetupApi->SetDevNodeRegistryProperty(m_data.DevInst, CM_DRP_HARDWAREID, idList.c_str(), size, 0);
    XV_FAIL_IF(result != CR_SUCCESS, E_DM_FAIL, L"SetDevNodeRegistryProperty(CM_DRP_HARDWAREID) failed, err=%d",
               result);
    return CallInstaller(DIF_REGISTERDEVICE, L"DIF_REGISTERDEVICE");
}

HRESULT CNewDevNode::InstallDriver(XVUtils::CProgressAggregator& steps)
{
    auto params = SizedRecord<SP_DEVINSTALL_PARAMS_W>();
    params.Flags = DI_QUIETINSTALL;
    params.FlagsEx = DI_FLAGSEX_ALWAYSWRITEIDS | DI_FLAGSEX_ALLOWEXCLUDEDDRVS | DI_FLAGSEX_USECLASSFORCOMPAT;
    XV_FAIL_IF(!g_pSetupApi->SetDeviceInstallParams(m_set, &m_data, &params), E_DM_FAIL,
               L"SetDeviceInstallParams failed, err=%d", ::GetLastError());

    XV_FAIL_IF(!g_pSetupApi->BuildDriverInfoList(m_set, &m_data, SPDIT_COMPATDRIVER), E_DM_FAIL,
               L"BuildDriverInfoList failed, err=%d", ::GetLastError());
    m_hasDriverList = true;
    XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

    bool restart = false;
    for (const auto& [function, name] : kInstallerCalls) {
        XV_RETURN_IF_FAILED(CallInstaller(function, name));
        restart = restart || NeedsRestart();
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
    }
    return restart ? E_DM_REBOOTREQUIRED : S_OK;
}

HRESULT CNewDevNode::Keep(XVUtils::ci_wstring& instanceId)
{
    std::array<wchar_t, MAX_DEVICE_ID_LEN + 1> id{};
    const CONFIGRET result = g_pSetupApi->GetDeviceID(m_data.DevInst, id.data(), MAX_DEVICE_ID_LEN, 0);
    XV_FAIL_IF(result != CR_SUCCESS, E_DM_FAIL, L"GetDeviceID failed, err=%d", result);
    instanceId = id.data();
    m_removeNode = false;
    return S_OK;
}

HRESULT CNewDevNode::CallInstaller(DI_FUNCTION function, const wchar_t* name)
{
    XV_RETURN_IF(g_pSetupApi->CallClassInstaller(function, m_set, &m_data), S_OK);
    const DWORD error = ::GetLastError();

    // The request has no default handler, so this is how an installer says that it does not object.
    XV_RETURN_IF(function == DIF_ALLOW_INSTALL && error == ERROR_DI_DO_DEFAULT, S_OK);
    XV_FAIL(E_DM_FAIL, L"CallClassInstaller(%s) failed, err=%d", name, error);
}

bool CNewDevNode::NeedsRestart()
{
    auto params = SizedRecord<SP_DEVINSTALL_PARAMS_W>();
    return g_pSetupApi->GetDeviceInstallParams(m_set, &m_data, &params) &&
           (params.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT)) != 0;
}

} // namespace XVDeviceManager
