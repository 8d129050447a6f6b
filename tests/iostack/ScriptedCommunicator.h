#pragma once

#include "iostack/ByteArray.h"
#include "iostack/NetworkCommunicator.h"
#include "rig/com/server/ComServer.h"
#include "tests/iostack/Helpers.h"

namespace TransportTests {

using namespace NetworkCommunicatorComLib;

// While it lives, it is behind every communicator of the default class that this thread's apartment creates.
class CCommunicatorScript {
public:
    struct Start {
        std::wstring host;
        std::wstring port;
        std::wstring deviceId;
        bool deviceConnection;
        bool secure;
        std::vector<DWORD> functionTypes;
        bool operator==(const Start&) const = default;
    };

    CCommunicatorScript()
    {
        EXPECT_EQ(CoRegisterClassObject(CLSID_NetworkCommunicator, XVWinApi::MakeComObject<CFactory>(*this).get(),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie),
                  S_OK);
    }

    ~CCommunicatorScript()
    {
        CoRevokeClassObject(m_cookie);
        EXPECT_EQ(m_alive, 0) << "a communicator was not released";
    }

    // The result of every call that has no script of its own.
    HRESULT answer = S_OK;
    bool httpCapable = true;
    std::function<HRESULT(IO_TRANSFER_INFO&)> read;
    std::function<HRESULT(IO_TRANSFER_INFO&)> write;
    std::function<HRESULT(NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO&, IProgressWrapper&)> navigate;

    std::vector<Start> starts;

private:
    struct CObject : Rig::TFreeThreadedObject<INetworkCommunicator> {
        explicit CObject(CCommunicatorScript& script) : script(script) { ++script.m_alive; }
        ~CObject() override { --script.m_alive; }

        STDMETHODIMP InitializeSocketServer(SOCKET_SERVER_INFO info) override
        {
            EXPECT_EQ(info.processId, GetCurrentProcessId());
            EXPECT_TRUE(SetEvent(info.autoResetEvent) && SetEvent(info.manualResetEvent));
            script.starts.push_back({info.host,
                                     info.port,
                                     info.deviceId,
                                     info.deviceConnection == VARIANT_TRUE,
                                     info.secure == VARIANT_TRUE,
                                     {info.functionTypes, std::ranges::find(info.functionTypes, kUnusedFunctionType)}});
            return script.answer;
        }

        STDMETHODIMP Open(DWORD, BSTR* serviceAddress, BSTR* host, BSTR* port, DWORD*, IProgressWrapper*) override
        {
            *serviceAddress = SysAllocString(L"service");
            *host = SysAllocString(L"192.0.2.9");
            *port = SysAllocString(L"81");
            return script.answer;
        }

        STDMETHODIMP Close(DWORD*) override { return script.answer; }
        STDMETHODIMP IsOpen() override { return script.answer; }
        STDMETHODIMP IsHTTPCapable() override { return script.httpCapable ? script.answer : S_FALSE; }
        STDMETHODIMP Read(IO_TRANSFER_INFO* info, DWORD*, IProgressWrapper*) override { return script.read(*info); }
        STDMETHODIMP Write(IO_TRANSFER_INFO* info, DWORD*, IProgressWrapper*) override { return script.write(*info); }
        STDMETHODIMP Navigate(NAVIGATE_REQUEST* request, NAVIGATE_CLIENT_INFO* client,
                              IProgressWrapper* progress) override
        {
            return script.navigate(*request, *client, *progress);
        }

        STDMETHODIMP Reserved1() override { return E_NOTIMPL; }
        STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
        STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
        STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
        STDMETHODIMP Reserved5() override { return E_NOTIMPL; }

        CCommunicatorScript& script;
    };

    struct CFactory : XVWinApi::TComObject<IClassFactory> {
        explicit CFactory(CCommunicatorScript& script) : script(script) {}

        STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** object) override
        {
            // No exception may leave a COM call, and at 32 bits none could pass the system's frames.
            try {
                return XVWinApi::MakeComObject<CObject>(script)->QueryInterface(iid, object);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
        }
        STDMETHODIMP LockServer(BOOL) override { return S_OK; }

        CCommunicatorScript& script;
    };

    const XVWinApi::CComApartment m_apartment{COINIT_MULTITHREADED};
    DWORD m_cookie = 0;
    int m_alive = 0;
};

inline void Put(BSTR& field, const wchar_t* text)
{
    SysFreeString(std::exchange(field, SysAllocString(text)));
}

inline void Put(VARIANT& field, std::string_view bytes)
{
    SetByteArray(field, {AsBytes(bytes.data()), bytes.size()});
}

inline std::string BytesIn(const VARIANT& field)
{
    const auto bytes = GetByteArray(field);
    return bytes ? std::string(AsText(bytes->data(), bytes->size())) : "(no array)";
}

} // namespace TransportTests
