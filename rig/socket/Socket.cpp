/*
 * Wraps a Winsock TCP client whose connect blocks and whose transfers do not. Send and Receive try
 * the transfer first, and wait in WaitUntilReady only when it would block, which puts a limit on
 * each wait.
 */
#include "rig/socket/Socket.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include <algorithm>
#include <memory>

namespace Rig {

namespace {

// Limits each wait for room, not the whole Send.
constexpr unsigned long kSendTimeoutMs = 30000;
// Keeps a size_t within the int that Winsock takes. 40,000,000 bytes need at least three calls,
// the first two of at most 16,777,216.
constexpr std::size_t kLargestTransfer = 1 << 24;

int TransferSize(std::size_t size)
{
    return static_cast<int>(std::min(size, kLargestTransfer));
}

} // namespace

CSocket::CSocket()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

CSocket::~CSocket()
{
    // Must precede WSACleanup, which may end Winsock for the process.
    Close();
    WSACleanup();
}

bool CSocket::Connect(const std::wstring& host, const std::wstring& port)
{
    Close();

    ADDRINFOW hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    const std::unique_ptr<ADDRINFOW, decltype(&FreeAddrInfoW)> address(found, &FreeAddrInfoW);

    const SOCKET created = socket(address->ai_family, SOCK_STREAM, IPPROTO_TCP);
    if (created == INVALID_SOCKET)
        return false;
    // Stored before connecting, so that Close can release it on failure.
    m_socket = created;
    if (connect(created, address->ai_addr, static_cast<int>(address->ai_addrlen)) != 0) {
        Close();
        return false;
    }

    const BOOL noDelay = TRUE;
    setsockopt(created, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    // Only now: a non-blocking connect would return at once with an error, and count as failed.
    u_long nonBlocking = 1;
    ioctlsocket(created, static_cast<long>(FIONBIO), &nonBlocking);
    return true;
}

bool CSocket::IsConnected() const
{
    return m_socket.has_value();
}

void CSocket::Close()
{
    if (m_socket)
        closesocket(*m_socket);
    m_socket.reset();
}

bool CSocket::Send(std::string_view bytes)
{
    while (m_socket && !bytes.empty()) {
        const int sent = send(*m_socket, bytes.data(), TransferSize(bytes.size()), 0);
        if (sent >= 0)
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        else if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitUntilReady(Direction::Out, kSendTimeoutMs))
            break;
    }
    // False may follow a partial send. An empty input gives true even without a connection.
    return bytes.empty();
}

CSocket::Received CSocket::Receive(std::span<char> buffer, unsigned long timeoutMs)
{
    while (m_socket) {
        const int count = recv(*m_socket, buffer.data(), TransferSize(buffer.size()), 0);
        // Zero bytes mean that the peer has closed, so the buffer must not be empty: that gives
        // zero as well.
        if (count >= 0)
            return {count > 0 ? Outcome::Data : Outcome::Closed, static_cast<std::size_t>(count)};
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            break;
        if (!WaitUntilReady(Direction::In, timeoutMs))
            return {Outcome::Silence};
    }
    return {Outcome::Broken};
}

bool CSocket::WaitUntilReady(Direction direction, unsigned long timeoutMs) const
{
    WSAPOLLFD entry{};
    entry.fd = m_socket.value_or(INVALID_SOCKET);
    entry.events = direction == Direction::In ? POLLRDNORM : POLLWRNORM;
    // Errors and hang-ups count as ready too; the next send or recv then reports them.
    return WSAPoll(&entry, 1, static_cast<int>(timeoutMs)) > 0;
}

} // namespace Rig
