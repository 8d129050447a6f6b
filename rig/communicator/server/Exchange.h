#pragma once

#include "iostack/NetworkCommunicator.h"
#include "rig/communicator/server/ResponseStream.h"

namespace Rig {

struct Endpoint {
    std::wstring host;
    std::wstring port;

    std::wstring Text() const;
    bool operator==(const Endpoint&) const = default;
};

// Waits for bytes in slices, and asks after each whether to go on. Throws ExchangeFailure when the answer is no.
CSocket::Received ReceivePatiently(CSocket& socket, std::span<char> buffer, DWORD timeoutMs,
                                   NetworkCommunicatorComLib::IProgressWrapper* progress);

// One call of the communicator's Navigate, with its retry and its redirections.
class CExchange {
public:
    CExchange(Endpoint endpoint, DWORD silenceLimitMs, NetworkCommunicatorComLib::NAVIGATE_REQUEST& request,
              NetworkCommunicatorComLib::NAVIGATE_CLIENT_INFO& client,
              NetworkCommunicatorComLib::IProgressWrapper* progress);

    // Fills in the client record, and gives the value for the request's result field.
    HRESULT Run();

private:
    CResponseStream Ask();
    std::string RequestHeader() const;
    void Send(std::string_view bytes);
    std::size_t Receive(std::span<char> buffer);

    // Each is true when the request is to be sent again.
    bool Authenticate(const CResponseStream& response);
    bool Redirect(const CResponseStream& response);

    void Deliver(CResponseStream& response);
    void StreamBody(CResponseStream& response);
    void ReturnBody(CResponseStream& response);

    Endpoint m_endpoint;
    const DWORD m_silenceLimitMs;
    NetworkCommunicatorComLib::NAVIGATE_REQUEST& m_request;
    NetworkCommunicatorComLib::NAVIGATE_CLIENT_INFO& m_client;
    NetworkCommunicatorComLib::IProgressWrapper* const m_progress;

    std::string m_method;
    std::string m_target;
    std::string m_authorization;
    bool m_leftTheDevice = false;
    unsigned m_redirections = 0;
    CSocket m_socket;
};

} // namespace Rig
