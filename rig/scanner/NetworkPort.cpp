#include "rig/scanner/NetworkPort.h"

#include <system_error>

namespace Rig {

namespace {

void Check(int result, const char* call)
{
    if (result != 0)
        throw std::system_error(WSAGetLastError(), std::system_category(), call);
}

SOCKET AsSocket(HANDLE handle)
{
    return reinterpret_cast<SOCKET>(handle);
}

// Under Wine, WriteFile on a socket never completes once it has had to wait for room.
BOOL WINAPI WriteSocket(HANDLE socket, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED record)
{
    WSABUF buffer{size, static_cast<char*>(const_cast<void*>(bytes))};
    return WSASend(AsSocket(socket), &buffer, 1, written, 0, record, nullptr) == 0;
}

} // namespace

CNetworkPort::Winsock::Winsock()
{
    WSADATA data;
    Check(WSAStartup(MAKEWORD(2, 2), &data), "WSAStartup");
}

CNetworkPort::CNetworkPort(std::function<SharedEvent()> pulled, std::function<void(CChannel&)> serve)
    : m_pulled(std::move(pulled)), m_serve(std::move(serve)),
      m_listener(Own(WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)))
{
    const SOCKET listener = AsSocket(m_listener.get());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    Check(bind(listener, reinterpret_cast<sockaddr*>(&address), size), "bind");
    Check(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), "getsockname");
    Check(listen(listener, SOMAXCONN), "listen");
    Check(WSAEventSelect(listener, m_clientWaiting.get(), FD_ACCEPT), "WSAEventSelect");
    m_port = ntohs(address.sin_port);
    m_acceptor = std::jthread(&CNetworkPort::Listen, this);
}

CNetworkPort::~CNetworkPort()
{
    SetEvent(m_stop.get());
}

CNetworkPort::UniqueSocket CNetworkPort::Own(SOCKET socket)
{
    return UniqueSocket(reinterpret_cast<HANDLE>(socket));
}

void CNetworkPort::Listen()
{
    const SOCKET listener = AsSocket(m_listener.get());
    const HANDLE events[] = {m_stop.get(), m_clientWaiting.get()};
    while (WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        WSANETWORKEVENTS seen{};
        WSAEnumNetworkEvents(listener, m_clientWaiting.get(), &seen);
        m_connections.remove_if([](const Connection& connection) { return connection.ended.load(); });
        // One client for each event. Under Wine, taking one that has not been announced can silence the listener.
        if (!(seen.lNetworkEvents & FD_ACCEPT))
            continue;
        if (UniqueSocket socket = Own(accept(listener, nullptr, nullptr))) {
            Connection& connection = m_connections.emplace_back();
            connection.thread = std::jthread([this, &connection, socket = std::move(socket)]() mutable {
                Serve(std::move(socket));
                // The listener clears the thread away at once, so that an idle device always holds the same.
                connection.ended = true;
                SetEvent(m_clientWaiting.get());
            });
        }
    }
}

void CNetworkPort::Serve(UniqueSocket socket) const
{
    // The socket has inherited the listener's event and its non-blocking mode.
    const SOCKET connection = AsSocket(socket.get());
    u_long nonBlocking = FALSE;
    const BOOL noDelay = TRUE;
    WSAEventSelect(connection, nullptr, 0);
    ioctlsocket(connection, FIONBIO, &nonBlocking);
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));

    // An unplugged device's event is set already, so its client is dropped at the first read.
    const SharedEvent pulled = m_pulled();
    CChannel channel(socket.get(), pulled->get(), WriteSocket);
    m_serve(channel);
}

} // namespace Rig
