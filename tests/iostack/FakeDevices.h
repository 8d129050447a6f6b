/*
 * Provides device records whose answers are fixed or set by a test, so that connections can be
 * created without hardware. The template holds what both kinds of device share, and the two
 * classes below add the getters of the USB and the network interface. A test offers functions and
 * changes the public fields first, then passes the record to the code that creates a connection.
 */
#pragma once

#include "devicemanager/Device.h"

namespace TransportTests {

using namespace XVDeviceManager;

// A device record that holds what a test has put into it.
template <typename Interface, ConnectionType Type>
class TFakeDevice : public CDeviceT<Interface> {
public:
    TFakeDevice() { this->m_serialNumber = L"CN123"; }

    void Offer(FunctionType type, const std::wstring& address)
    {
        // The base class depends on a template parameter, so its members are found only through
        // this.
        this->SetFunction(type, L"name", L"driver", XVUtils::ToCi(address));
    }

    HRESULT Init(const wchar_t*, XVUtils::IProgress*, bool) override { return S_OK; }
    bool IsInstalled() const override { return installed; }
    bool IsOnline() const override { return true; }
    ConnectionType GetConnectionType() const override { return connectionType; }
    HRESULT Refresh(XVUtils::IProgress*) override { return refreshResult; }
    HRESULT Install(XVUtils::IProgress*) override { return E_NOTIMPL; }
    HRESULT Uninstall(XVUtils::IProgress*, bool) override { return E_NOTIMPL; }

    // With this set, a network connection goes by the serial number; without it, by the address of
    // the offered function.
    bool installed = true;
    ConnectionType connectionType = Type;
    HRESULT refreshResult = S_OK;

protected:
    // Getters that return a reference need a string that lives as long as the device, so they
    // share this empty one.
    XVUtils::ci_wstring m_nothing;
};

class CFakeUsbDevice : public TFakeDevice<IUSBDevice, ConnectionType_USB> {
    const XVUtils::ci_wstring& GetDevNodeInstanceID() const override { return m_nothing; }
    const std::vector<XVUtils::ci_wstring>& GetBadDevNodeInstanceIDList() const override { return m_badNodes; }

    std::vector<XVUtils::ci_wstring> m_badNodes;
};

// The overrides are private here and are reached through the interface.
class CFakeNetworkDevice : public TFakeDevice<INetworkDevice, ConnectionType_Network> {
    const XVUtils::ci_wstring& GetIPAddress() const override { return m_address; }
    const XVUtils::ci_wstring& GetHostName() const override { return m_nothing; }
    const XVUtils::ci_wstring& GetGUID() const override { return m_nothing; }
    const XVUtils::ci_wstring& GetMAC() const override { return m_nothing; }
    NetworkType GetNetworkType() const override { return NetworkType_Ethernet; }
    HRESULT SetIPAddress(const wchar_t*) override { return E_NOTIMPL; }
    HRESULT SetHostName(const wchar_t*) override { return E_NOTIMPL; }
    void SetMulticastEnabled(bool) override {}
    bool GetMulticastEnabled() const override { return false; }
    void SetDefaultToSearchByIP(bool) override {}
    bool GetDefaultToSearchByIP() const override { return false; }
    void SetDeviceOption(bool) override {}
    bool GetDeviceOption() const override { return false; }

    // Independent of the address given to Offer, which belongs to the function.
    XVUtils::ci_wstring m_address = L"192.0.2.7";
};

} // namespace TransportTests
