#pragma once

#include "devicemanager/Device.h"
#include "devicemanager/discovery/DiscoveryLib.h"
#include "devicemanager/network/FunctionDiscoveryNotificationWrapper.h"
#include "devicemanager/network/SettingsFile.h"
#include "devicemanager/network/WsdInstallLink.h"
#include "utils/CommonErrors.h"

#include <setupapi.h>

#include <atomic>

namespace XVDeviceManager {

// The record of a device that is reached over the network. It is installed when its settings file exists.
//
// One thread at a time may call it. The one exception is the Function Discovery notification, which arrives on a thread
// of the system while Install waits for it.
class CNetworkDevice : public CDeviceT<INetworkDevice>, public CFunctionDiscoveryNotificationWrapper {
public:
    CNetworkDevice();
    ~CNetworkDevice() override;
    CNetworkDevice(const CNetworkDevice&) = delete;
    CNetworkDevice& operator=(const CNetworkDevice&) = delete;

    // From the id's settings file. Without one the id is taken for a printer port, and the device is looked for at that
    // port's address.
    HRESULT Init(const wchar_t* id, XVUtils::IProgress* progress, bool presentOnly) override;

    // Takes the other's identity and the types of its functions.
    HRESULT Init(const CNetworkDevice& other);

    // A device that is installed keeps what its settings file says, apart from how it is reached now.
    HRESULT Init(const XVDiscovery::IDiscoveredDevice* discovered, XVUtils::IProgress* progress);

    // `discovered` may be null. After E_DM_UNSUPPORTEDMODEL the record is filled all the same.
    HRESULT InitFromFile(const std::wstring& path, const XVDiscovery::IDiscoveredDevice* discovered,
                         XVUtils::IProgress* progress);

    void Clear() override;
    HRESULT CreateDefaultFunctions();
    HRESULT InitModelName(const wchar_t* modelName);
    void SetOnline(bool online) { m_online = online; }
    bool IsWsdInstall() const { return m_wsdInstall; }
    void SetForceSearchByAddress(bool force) { m_forceSearchByAddress = force; }

    bool IsInstalled() const override;
    bool IsOnline() const override { return m_online; }
    ConnectionType GetConnectionType() const override { return ConnectionType_Network; }

    // Finds the device on the network again. One that does not answer is offline afterwards.
    HRESULT Refresh(XVUtils::IProgress* progress) override;

    // A failed installation is taken back by a forced removal, a failed removal by a new installation.
    HRESULT Install(XVUtils::IProgress* progress) override;
    HRESULT Uninstall(XVUtils::IProgress* progress, bool force) override;

    const XVUtils::ci_wstring& GetIPAddress() const override { return m_ipAddress; }
    const XVUtils::ci_wstring& GetHostName() const override { return m_hostName; }
    const XVUtils::ci_wstring& GetGUID() const override { return m_guid; }
    const XVUtils::ci_wstring& GetMAC() const override { return m_mac; }
    NetworkType GetNetworkType() const override { return m_networkType; }
    HRESULT SetIPAddress(const wchar_t* address) override;
    HRESULT SetHostName(const wchar_t* hostName) override;
    void SetMulticastEnabled(bool enabled) override;
    bool GetMulticastEnabled() const override { return m_multicastEnabled; }
    void SetDefaultToSearchByIP(bool searchByIP) override { m_defaultToSearchByIP = searchByIP; }
    bool GetDefaultToSearchByIP() const override { return m_defaultToSearchByIP; }
    void SetDeviceOption(bool option) override { m_deviceOption = option; }
    bool GetDeviceOption() const override { return m_deviceOption; }

    // The ports of a WSD installation are served by "Local Port", all others by the product's discovery port monitor.
    HRESULT CreatePrinterPort(const XVUtils::ci_wstring& portName, bool wsdInstall);
    static HRESULT DeletePrinterPort(const XVUtils::ci_wstring& portName, bool wsdInstall);

    // The count does not govern the record's life.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override { return --m_references; }
    STDMETHODIMP OnUpdate(QueryUpdateAction action, FDQUERYCONTEXT context, IFunctionInstance* instance) override;
    STDMETHODIMP OnError(HRESULT error, FDQUERYCONTEXT context, const WCHAR* provider) override;
    STDMETHODIMP OnEvent(DWORD eventId, FDQUERYCONTEXT context, const WCHAR* provider) override;

protected:
    // A GUID is the container id with this in place of the braces.
    static constexpr XVUtils::ci_wstring_view kGuidPrefix = L"urn:uuid:";

    // The device node and the port through which the spooler reaches the print or the fax function.
    struct PrinterNode {
        XVUtils::ci_wstring instanceId;
        XVUtils::ci_wstring portName;
    };

    // Unlike SetFunction, keeps a function object that a caller may be holding.
    void InitFunction(FunctionType type, const XVUtils::ci_wstring& friendlyName, const XVUtils::ci_wstring& driverName,
                      const XVUtils::ci_wstring& address);
    void ClearFunction(FunctionType type);

    // Runs `step` with each of the types that the device offers, each as one step of the progress, up to the first
    // failure. A restart that a step asks for is reported at the end.
    template <typename Step>
    HRESULT ForEachService(std::initializer_list<FunctionType> types, XVUtils::IProgress* progress, Step step);

    HRESULT UninstallWSDPrint(bool force);

    bool m_online = false;
    XVUtils::ci_wstring m_guid;
    XVUtils::ci_wstring m_ipAddress;
    PrinterNode m_printer;

private:
    class CDeviceDiscoveryProgress;
    struct RequiredKeys;

    // Writes the registry values that a new node needs before its driver is installed.
    using ParamsWriter = HRESULT (*)(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node);

    // NetworkDevice.cpp
    HRESULT InitFromPort(const XVUtils::ci_wstring& portName);
    HRESULT Load(const std::wstring& path, const XVDiscovery::IDiscoveredDevice* discovered,
                 XVUtils::IProgress* progress);
    void TakeLocation(const XVDiscovery::IDiscoveredDevice& discovered);
    void TakeIdentity(const XVDiscovery::IDiscoveredDevice& discovered);
    void AssignIPAddress(const wchar_t* address);
    HRESULT SearchById(XVUtils::IProgress& progress);
    HRESULT SearchByAddress(XVUtils::IProgress& progress);
    template <typename Change>
    HRESULT ChangeSetting(const wchar_t* text, Change change);

    // NetworkDeviceSettings.cpp. A service's load builds its function, or removes it and answers false.
    bool LoadDeviceInfo();
    bool SaveDeviceInfo();
    bool LoadPrinterInfo();
    bool SavePrinterInfo();
    bool LoadFaxInfo();
    bool SaveFaxInfo();
    bool LoadScannerInfo();
    bool SaveScannerInfo();
    bool LoadConfigInfo();
    bool SaveConfigInfo();
    bool SaveWsdInstall(bool wsdInstall);
    template <typename IsOurs>
    bool LoadPrinterNode(const wchar_t* section, FunctionType type, PrinterNode& printer, IsOurs isOurs);
    bool LoadServiceKey(const wchar_t* section, const wchar_t* key, FunctionType type, XVUtils::ci_wstring& value);
    void DeriveContainerID();

    // NetworkDeviceInstall.cpp
    HRESULT InstallServices(XVUtils::IProgress* progress);
    void RollBackInstall();
    std::wstring GetServiceName() const;
    HRESULT InstallPrint(const std::wstring& serviceName, XVUtils::IProgress* progress);
    HRESULT InstallPortMonitorPrint(const std::wstring& serviceName, XVUtils::IProgress* progress);
    HRESULT InstallScan(const std::wstring& serviceName, XVUtils::IProgress* progress);
    HRESULT InstallFax(const std::wstring& serviceName, XVUtils::IProgress* progress);
    HRESULT InstallConfig();
    HRESULT RecordPrinter();
    HRESULT InstallService(const wchar_t* deviceName, const GUID* setupClass, const std::wstring& hardwareId,
                           ParamsWriter writeParams, XVUtils::ci_wstring& instanceId, XVUtils::IProgress* progress);
    static HRESULT SetPrinterParams(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node);
    static HRESULT SetFaxParams(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node);
    static HRESULT SetScannerParams(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node);
    HRESULT SetPrinterContainerID(const XVUtils::ci_wstring& printerName) const;

    // NetworkDeviceUninstall.cpp
    HRESULT UninstallServices(XVUtils::IProgress* progress, bool force);
    HRESULT UninstallPrint(XVUtils::IProgress* progress, bool force);
    HRESULT UninstallFax(XVUtils::IProgress* progress, bool force);
    HRESULT UninstallScan(XVUtils::IProgress* progress, bool force);
    HRESULT UninstallConfig();
    static HRESULT UninstallService(const XVUtils::ci_wstring& instanceId, XVUtils::IProgress* progress);
    static HRESULT RemoveNode(XVUtils::ci_wstring& instanceId, XVUtils::IProgress* progress, bool force);
    HRESULT RemovePrinterNode(FunctionType type, PrinterNode& printer, XVUtils::IProgress* progress, bool force);
    void DeletePrintJobs(FunctionType type) const;
    XVUtils::ci_wstring GetDriverNameOf(FunctionType type) const;
    HRESULT RemoveDriver(FunctionType type, bool force) const;

    // NetworkDeviceWsd.cpp
    HRESULT InstallWsdPrint(XVUtils::IProgress* progress);
    HRESULT RunWsdQuery(XVUtils::IProgress* progress);
    HRESULT AwaitWsdInstall() const;
    bool DoWsdInstall(IFunctionInstance* instance);
    HRESULT Associate(IFunctionInstance* instance);
    WsdOutcome AwaitWsdPrinter();
    bool IsWsdPrinterReady();
    HRESULT DeleteAssociation() const;
    HRESULT DeleteWsdPrinter() const;
    void DeleteMigrationKey() const;

    CWsdInstallLink m_wsdLink;
    std::atomic<ULONG> m_references = 1;
    XVUtils::ci_wstring m_wsdPrinterName;
    CSettingsFile m_settings;
    XVUtils::ci_wstring m_mac;
    XVUtils::ci_wstring m_hostName;
    NetworkType m_networkType = NetworkType_Unknown;
    bool m_offSubNet = false;
    bool m_multicastEnabled = true;
    bool m_defaultToSearchByIP = true;
    bool m_forceSearchByAddress = false;
    bool m_deviceOption = true;
    bool m_wsdInstall = false;
    PrinterNode m_fax;
    XVUtils::ci_wstring m_scannerInstanceId;
    XVUtils::ci_wstring m_portNumber;
};

template <typename Step>
HRESULT CNetworkDevice::ForEachService(std::initializer_list<FunctionType> types, XVUtils::IProgress* progress,
                                       Step step)
{
    const auto offered = [this](FunctionType type) { return HasFunction(type); };
    const auto count = static_cast<unsigned>(std::ranges::count_if(types, offered));
    if (count == 0)
        return S_OK;

    XVUtils::CProgressAggregator steps(progress, count);
    CRestartTracker restart;
    for (const FunctionType type : types) {
        if (!offered(type))
            continue;
        if (const HRESULT hr = restart.Absorb(step(type, &steps)); FAILED(hr))
            return hr;
        if (!steps.NextStep())
            return Error_Cancelled;
    }
    return restart.Result();
}

} // namespace XVDeviceManager
