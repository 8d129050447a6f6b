#pragma once

#include "iostack/IOCommon.h"
#include "iostack/NetworkCommunicator.h"
#include "winapi/Com.h"

namespace XVIOStack {

// The connection to a network device. It moves no bytes itself, but forwards everything to a network communicator of
// its own, which it creates when it is initialised. Any thread that has entered a COM apartment may call it.
class CIONetworkProxyCom : public CIOCommon {
public:
    explicit CIONetworkProxyCom(bool secure);
    // Releases the communicator without closing its channel.
    ~CIONetworkProxyCom() override;

    IDeviceConnection* Clone() override;
    IDeviceConnection* Clone(bool secure);

    HRESULT Initialize(const wchar_t* address, bool deviceConnection) override;
    HRESULT Initialize(XVDeviceManager::IDevice* device,
                       const std::vector<XVDeviceManager::FunctionType>& functionTypes) override;
    HRESULT Initialize(const wchar_t* address) override;
    HRESULT Initialize(XVDeviceManager::IDevice* device,
                       const std::vector<XVDeviceManager::FunctionType>& functionTypes, bool deviceConnection);

    bool IsHTTPCapable() override;
    bool IsSecure() const { return m_secure; }
    // Either of params and client may be null.
    HRESULT Navigate(IHTTPNavigateParams* params, CHTTPClient* client, XVUtils::IProgress* progress) override;

    HRESULT Open(XVUtils::IProgress* progress) override;
    bool IsOpen() override;
    HRESULT Close() override;

    HRESULT Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress) override;
    HRESULT Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress) override;

    // A connection that is bound to a device record learns these when it is opened.
    const wchar_t* GetAddress() override;
    const wchar_t* GetPort() override;
    const wchar_t* GetServiceAddress() override;

private:
    using ICommunicator = NetworkCommunicatorComLib::INetworkCommunicator;

    HRESULT Init(const wchar_t* address);

    // The operations of the interface, from which a failed allocation leaves as std::bad_alloc.
    HRESULT InitializeOrThrow(XVDeviceManager::IDevice* device,
                              const std::vector<XVDeviceManager::FunctionType>& functionTypes, bool deviceConnection);
    HRESULT OpenOrThrow(XVUtils::IProgress* progress);
    HRESULT ReadOrThrow(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress);
    HRESULT WriteOrThrow(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress);
    HRESULT NavigateOrThrow(IHTTPNavigateParams* params, CHTTPClient* client, XVUtils::IProgress* progress);
    void Cleanup();
    std::wstring HostAndPort() const;

    bool StartSocketServer();
    HRESULT CreateCommunicator();
    bool InitializeSocketServer();
    void ShutdownSocketServer();

    HRESULT GetCommunicator(const wchar_t* operation, XVWinApi::ComPtr<ICommunicator>& communicator);
    // Gives what `call` got from the communicator, and IOError_Fail, with a log line, in place of any failure.
    template <typename Call>
    HRESULT Forward(const wchar_t* operation, Call call);

    const bool m_secure;
    bool m_deviceConnection = true;
    bool m_socketServerStarted = false;

    // The device manager's; null when the connection is bound to an address.
    XVDeviceManager::INetworkDevice* m_device = nullptr;
    std::vector<XVDeviceManager::FunctionType> m_functionTypes;
    std::wstring m_deviceId;

    USHORT m_addressFamily;
    std::wstring m_host;
    std::wstring m_port;
    std::wstring m_serviceAddress;

    XVWinApi::UniqueHandle m_manualResetEvent;
    XVWinApi::UniqueHandle m_autoResetEvent;
    XVWinApi::TGlobalInterface<ICommunicator> m_communicator;
    XVWinApi::CCriticalSection m_transferLock;
};

// A connection that is not initialised and has no reference yet; null when memory is short.
CIONetworkProxyCom* CreateIONetworkProxyCom(bool secure);

} // namespace XVIOStack
