#pragma once

#include "devicemanager/Results.h"
#include "devicemanager/SizedRecord.h"
#include "utils/CiString.h"
#include "utils/Progress.h"

#include <setupapi.h>

namespace XVDeviceManager {

// A device node on its way through the class installer. The steps are called in their order, up to the first failure,
// which is E_DM_FAIL. Unless Keep has succeeded, the destructor removes the node again.
class CNewDevNode {
public:
    // InstallDriver takes so many steps of its progress.
    static constexpr unsigned kInstallSteps = 7;

    // `setupClass` may be null. Both arguments must outlive the object.
    CNewDevNode(const wchar_t* deviceName, const GUID* setupClass) : m_deviceName(deviceName), m_class(setupClass) {}
    ~CNewDevNode();
    CNewDevNode(const CNewDevNode&) = delete;
    CNewDevNode& operator=(const CNewDevNode&) = delete;

    HRESULT CreateSet();
    HRESULT Register(const XVUtils::ci_wstring& description, const std::wstring& hardwareId);

    // Finds the driver package that matches the hardware id. May give E_DM_REBOOTREQUIRED.
    HRESULT InstallDriver(XVUtils::CProgressAggregator& steps);

    HRESULT Keep(XVUtils::ci_wstring& instanceId);

    HDEVINFO GetSet() const { return m_set; }
    SP_DEVINFO_DATA& GetData() { return m_data; }

private:
    HRESULT CallInstaller(DI_FUNCTION function, const wchar_t* name);
    bool NeedsRestart();

    const wchar_t* const m_deviceName;
    const GUID* const m_class;
    HDEVINFO m_set = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA m_data = SizedRecord<SP_DEVINFO_DATA>();
    bool m_hasDriverList = false;
    bool m_removeNode = false;
};

} // namespace XVDeviceManager
