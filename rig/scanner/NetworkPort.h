#pragma once

#include "rig/scanner/Channel.h"

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace Rig {

// The device's network interface: a loopback port that it keeps for life, also while it is unplugged.
class CNetworkPort {
public:
    using SharedEvent = std::shared_ptr<const DeviceHandle>;

    // `pulled` gives the event that is to end a new connection. The caller sets each before destroying the port.
    CNetworkPort(std::function<SharedEvent()> pulled, std::function<void(CChannel&)> serve);
    ~CNetworkPort();

    unsigned short Port() const { return m_port; }

private:
    struct Winsock {
        Winsock();
        ~Winsock() { WSACleanup(); }
    };

    static void CloseSocket(HANDLE socket) { closesocket(reinterpret_cast<SOCKET>(socket)); }
    using UniqueSocket = XVWinApi::TUniqueResource<HANDLE, CloseSocket>;

    struct Connection {
        std::atomic<bool> ended = false;
        std::jthread thread;
    };

    static UniqueSocket Own(SOCKET socket);
    void Listen();
    void Serve(UniqueSocket socket) const;

    const Winsock m_winsock;
    const std::function<SharedEvent()> m_pulled;
    const std::function<void(CChannel&)> m_serve;
    const DeviceHandle m_stop = MakeManualResetEvent();
    const DeviceHandle m_clientWaiting = MakeManualResetEvent();
    UniqueSocket m_listener;
    unsigned short m_port = 0;
    std::list<Connection> m_connections;
    std::jthread m_acceptor;
};

} // namespace Rig
