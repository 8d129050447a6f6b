#pragma once

#include "devicemanager/IDevice.h"
#include "devicemodel/scan/IWalkupScan.h"
#include "devicemodel/scan/WalkupScanDataAdaptorHelper.h"
#include "iostack/IHTTPClient.h"
#include "winapi/CriticalSection.h"

#include <string>

namespace XVDeviceModel {

// Every operation but Initialize needs an Initialize that has succeeded.
class CWalkupScan final : public XVUtils::TDisposable<IWalkupScan> {
public:
    // Gives the connection its time-outs back, and leaves the destination on the device.
    ~CWalkupScan() override;

    // Finds out which generation the device speaks. The device record must outlive the object.
    HRESULT Initialize(XVDeviceManager::IDevice* device, IXmlDocumentFactory* factory, IXmlDocumentCache* cache,
                       XVIOStack::IHTTPClient* client);

    HRESULT Subscribe(XVUtils::IProgress* progress) override;
    HRESULT Unsubscribe(XVUtils::IProgress* progress) override;
    HRESULT IsSubscribed(bool* subscribed, XVUtils::IProgress* progress) override;
    HRESULT WaitForScanEvent(bool* received, DWORD timeoutMs, DWORD* eventType, XVUtils::IProgress* progress) override;
    HRESULT IsNewScanEventReceived(bool* received, DWORD* eventType) override;
    HRESULT IsScanEventReceived(bool* received, DWORD* eventType) override;
    HRESULT GetSubscriptionInfo(WalkupScanClientInfo* info, XVUtils::IProgress* progress) override;
    HRESULT GetWalkupScanSettings(WalkupScanSettings* settings, XVUtils::IProgress* progress) override;
    HRESULT GetWalkupScanClients(WalkupScanClients* clients, XVUtils::IProgress* progress) override;
    HRESULT GetWalkupScanCaps(WalkupScanCaps* caps, XVUtils::IProgress* progress) override;
    HRESULT OpenSession(DWORD openTimeoutMs, DWORD readTimeoutMs, DWORD writeTimeoutMs,
                        XVUtils::IProgress* progress) override;
    HRESULT CloseSession() override;

private:
    // Whether a look at the event table goes on from the last one, and is remembered for the next.
    enum class Look { SinceLast, Afresh };

    HRESULT RegisterResources();
    WalkupScanClientInfo DescribeThisComputer() const;
    HRESULT PostDestination(WalkupScanClientInfo& destination, XVUtils::IProgress* progress);
    HRESULT GetSubscriptionUri(std::wstring& uri, XVUtils::IProgress* progress);
    HRESULT SendHttpDeleteCommand(const std::wstring& uri, XVUtils::IProgress* progress);
    HRESULT CheckForScanEvent(Look look, DWORD& eventType);
    HRESULT ReadEventTable(Look look, const std::wstring& uri, XVUtils::IProgress* progress);
    HRESULT WaitForEventType(DWORD timeoutMs, const std::wstring& uri, DWORD& eventType, XVUtils::IProgress* progress);
    CWalkupScanDataAdaptorHelper Helper() const { return {m_pIXmlDocumentCache.get(), m_generation}; }

    template <class T>
    T Load(const T& shared) const;
    template <class T>
    void Store(T& shared, T value);

    // Set by Initialize.
    XVDeviceManager::IDevice* m_device = nullptr;
    XVUtils::DisposablePtr<IXmlDocumentFactory> m_pIXmlDocumentFactory;
    XVUtils::DisposablePtr<IXmlDocumentCache> m_pIXmlDocumentCache;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_pIHTTPClient;
    WalkupScanCaps m_caps;
    DWORD m_generation = kWalkupGenerationUnknown;
    DWORD m_savedOpenTimeout = 0;
    DWORD m_savedReadTimeout = 0;
    DWORD m_savedWriteTimeout = 0;

    // The event thread and the front end's share what follows, through Load and Store: the lock is never held while
    // the device is asked.
    mutable XVWinApi::CCriticalSection m_lock;
    WalkupScanClientInfo m_destination;
    std::wstring m_eventTableETag;
    bool m_subscribed = false;
};

} // namespace XVDeviceModel
