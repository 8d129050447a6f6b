#pragma once

#include "devicemanager/DevNode.h"
#include "devicemanager/network/NetworkDevice.h"

namespace XVDeviceManager {

struct SpoolerPrinter;

// A network device that Windows installed as a WSD printer. It has no settings file and no port of this product: what
// is known of it comes from the spooler, its device node and Function Discovery.
class CWSDNetworkDevice final : public CNetworkDevice {
public:
    CWSDNetworkDevice();
    ~CWSDNetworkDevice() override;

    // From the WSD printer with that serial number.
    HRESULT Init(const wchar_t* id, XVUtils::IProgress* progress, bool presentOnly) override;
    HRESULT Init(const wchar_t* id, XVUtils::IProgress* progress);

    // From the printer's node. The four names must have been set. Without an answer from Function Discovery the record
    // has no serial number and no address.
    HRESULT Init(CDevNode node, XVUtils::IProgress* progress);

    void Clear() override;

    // Sets the friendly name, the driver name and the port name.
    void SetPrinter(const SpoolerPrinter& printer);
    void SetFriendlyName(const wchar_t* name) { m_friendlyName = name; }
    void SetDriverName(const wchar_t* name) { m_driverName = name; }
    void SetModelName(const wchar_t* name) { m_modelName = name; }
    void SetPortName(const wchar_t* name) { m_portName = name; }
    XVUtils::ci_wstring GetPortName() const { return m_portName; }
    XVUtils::ci_wstring GetFriendlyName() const { return m_friendlyName; }
    XVUtils::ci_wstring GetDriverName() const { return m_driverName; }

    bool IsInstalled() const override;
    bool IsWSDDevice() const override { return true; }

    // Only Windows can install such a device, and so a removal that fails is not taken back.
    HRESULT Install(XVUtils::IProgress* progress) override;
    HRESULT Uninstall(XVUtils::IProgress* progress, bool force) override;

private:
    HRESULT GetWSDDevice(const XVUtils::ci_wstring& id, XVUtils::IProgress* progress);
    void ForgetCandidate();
    void GetWSDSerialNumber(CDevNode node);
    static XVUtils::ci_wstring GetDeviceGUID(const XVUtils::ci_wstring& friendlyName);
    std::vector<std::wstring> FindDeviceSupportedService();
    void CreateWSDFunctions();
    HRESULT UninstallPrint(bool force);
    HRESULT UninstallScan();

    XVUtils::ci_wstring m_friendlyName;
    XVUtils::ci_wstring m_driverName;
    XVUtils::ci_wstring m_portName;
    std::vector<std::wstring> m_supportedServices;
    bool m_installed = false;
};

} // namespace XVDeviceManager
