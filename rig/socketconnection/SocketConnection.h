#pragma once

#include "iostack/IOCommon.h"
#include "rig/socket/Socket.h"

namespace Rig {

// A connection that only moves bytes, as USB does, but over TCP: with it the driver's own HTTP client can talk to any
// web server. The socket lives from the first Open to the last Close. One caller at a time.
class CSocketConnection : public XVIOStack::CIOCommon {
public:
    CSocketConnection();

    IDeviceConnection* Clone() override;
    // Takes a numeric "host:port".
    HRESULT Initialize(const wchar_t* address) override;
    HRESULT Initialize(const wchar_t* address, bool) override { return Initialize(address); }
    HRESULT Initialize(XVDeviceManager::IDevice*, const std::vector<XVDeviceManager::FunctionType>&) override
    {
        return XVIOStack::IOError_Fail;
    }

    bool IsHTTPCapable() override { return false; }
    HRESULT Navigate(XVIOStack::IHTTPNavigateParams*, XVIOStack::CHTTPClient*, XVUtils::IProgress*) override
    {
        return XVIOStack::IOError_Fail;
    }

    HRESULT Open(XVUtils::IProgress* progress) override;
    bool IsOpen() override { return m_socket.IsConnected(); }
    HRESULT Close() override;
    HRESULT Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress) override;
    HRESULT Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress) override;

    const wchar_t* GetAddress() override { return NullIfEmpty(m_host); }
    const wchar_t* GetPort() override { return NullIfEmpty(m_port); }
    const wchar_t* GetServiceAddress() override { return NullIfEmpty(m_address); }

private:
    std::wstring m_address;
    std::wstring m_host;
    std::wstring m_port;
    CSocket m_socket;
};

} // namespace Rig
