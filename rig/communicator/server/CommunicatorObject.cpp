#include "iostack/ByteArray.h"
#include "iostack/HTTPText.h"
#include "rig/com/server/ComServer.h"
#include "rig/communicator/Communicator.h"
#include "rig/communicator/server/Exchange.h"

#include <mutex>

namespace Rig {

using namespace NetworkCommunicatorComLib;
using XVWinApi::FromBstr;
using XVWinApi::MakeBstr;

namespace {

constexpr HRESULT kNotOpen = __HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED);

// Keeps exceptions on this side of the interface.
template <typename Work>
HRESULT Guarded(Work work) noexcept
{
    try {
        return work();
    } catch (const ExchangeFailure& failure) {
        return failure.result;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

std::optional<Endpoint> FindDevice(const std::wstring& deviceId)
{
    wchar_t port[sizeof "65535"]{};
    if (GetEnvironmentVariableW((kDevicePortVariable + deviceId).c_str(), port, std::size(port)) == 0)
        return std::nullopt;
    return Endpoint{L"127.0.0.1", port};
}

// Exchanges may run side by side, each on a connection of its own. Read and Write share one, and their caller
// serialises them.
class CCommunicator : public TFreeThreadedObject<INetworkCommunicator> {
public:
    STDMETHODIMP Reserved1() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }

    STDMETHODIMP InitializeSocketServer(SOCKET_SERVER_INFO info) override
    {
        return Guarded([&] {
            const std::scoped_lock lock(m_mutex);
            m_deviceId = FromBstr(info.deviceId);
            m_channel.endpoint = {FromBstr(info.host), FromBstr(info.port)};
            return m_deviceId.empty() && m_channel.endpoint.host.empty() ? E_INVALIDARG : S_OK;
        });
    }

    STDMETHODIMP Open(DWORD timeoutMs, BSTR* serviceAddress, BSTR* host, BSTR* port, DWORD* /*error*/,
                      IProgressWrapper* /*progress*/) override
    {
        return Guarded([&] {
            const std::scoped_lock lock(m_mutex);
            const std::optional<Endpoint> endpoint = m_deviceId.empty() ? m_channel.endpoint : FindDevice(m_deviceId);
            if (!endpoint)
                return HRESULT_FROM_WIN32(ERROR_HOST_UNREACHABLE);

            m_channel = {*endpoint, timeoutMs};
            *serviceAddress = MakeBstr(endpoint->Text()).release();
            *host = MakeBstr(endpoint->host).release();
            *port = MakeBstr(endpoint->port).release();
            ++m_openCount;
            return S_OK;
        });
    }

    STDMETHODIMP Close(DWORD* /*error*/) override
    {
        const std::scoped_lock lock(m_streamMutex, m_mutex);
        if (m_openCount > 0 && --m_openCount == 0)
            m_stream.Close();
        return S_OK;
    }

    // Silence gives an empty array, and a connection that has ended a failure.
    STDMETHODIMP Read(IO_TRANSFER_INFO* transfer, DWORD* /*error*/, IProgressWrapper* progress) override
    {
        return Guarded([&] {
            const std::scoped_lock lock(m_streamMutex);
            std::string bytes(transfer->byteCount, '\0');
            const auto [outcome, count] = ReceivePatiently(Stream(), bytes, transfer->readTimeout, progress);
            if (outcome == CSocket::Outcome::Closed || outcome == CSocket::Outcome::Broken) {
                m_stream.Close();
                return kConnectionLost;
            }
            XVIOStack::SetByteArray(transfer->data, {XVIOStack::AsBytes(bytes.data()), count});
            transfer->bytesRead = static_cast<DWORD>(count);
            return S_OK;
        });
    }

    STDMETHODIMP Write(IO_TRANSFER_INFO* transfer, DWORD* /*error*/, IProgressWrapper* /*progress*/) override
    {
        return Guarded([&] {
            const std::scoped_lock lock(m_streamMutex);
            const std::span<const BYTE> bytes = XVIOStack::GetByteArray(transfer->data).value();
            if (!Stream().Send(XVIOStack::AsText(bytes.data(), bytes.size())))
                return kConnectionLost;
            transfer->bytesWritten = static_cast<DWORD>(bytes.size());
            return S_OK;
        });
    }

    STDMETHODIMP IsOpen() override
    {
        const std::scoped_lock lock(m_mutex);
        return m_openCount > 0 ? S_OK : S_FALSE;
    }

    STDMETHODIMP IsHTTPCapable() override { return S_OK; }

    STDMETHODIMP Navigate(NAVIGATE_REQUEST* request, NAVIGATE_CLIENT_INFO* client, IProgressWrapper* progress) override
    {
        return Guarded([&] {
            const Channel channel = OpenChannel();
            request->result = CExchange(channel.endpoint, channel.timeoutMs, *request, *client, progress).Run();
            return S_OK;
        });
    }

private:
    struct Channel {
        Endpoint endpoint;
        // An exchange comes without time-outs, so that of Open is how long the device may stay silent.
        DWORD timeoutMs = 0;
    };

    Channel OpenChannel()
    {
        const std::scoped_lock lock(m_mutex);
        if (m_openCount == 0)
            throw ExchangeFailure{kNotOpen};
        return m_channel;
    }

    CSocket& Stream()
    {
        const Endpoint endpoint = OpenChannel().endpoint;
        if (!m_stream.IsConnected() && !m_stream.Connect(endpoint.host, endpoint.port))
            throw ExchangeFailure{kNotOpen};
        return m_stream;
    }

    std::mutex m_mutex;
    std::wstring m_deviceId;
    Channel m_channel;
    unsigned m_openCount = 0;

    std::mutex m_streamMutex;
    CSocket m_stream;
};

} // namespace

// Not the driver's default class, so that only a configuration that names this one finds it.
const ServerClass kServerClass = {
    {0x3C0D7A61, 0x5B2E, 0x4F18, {0x9A, 0x47, 0xC1, 0x6E, 0x08, 0xB3, 0xD2, 0x55}},
    kCommunicatorProgId,
    []() -> XVWinApi::ComPtr<IUnknown> { return XVWinApi::MakeComObject<CCommunicator>(); }};

} // namespace Rig
