#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Rig {

// The client end of a TCP connection. One thread at a time.
class CSocket {
public:
    CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
    ~CSocket();

    // Takes numeric texts only, so that nothing is ever looked up on a network.
    bool Connect(const std::wstring& host, const std::wstring& port);
    bool IsConnected() const;
    void Close();

    bool Send(std::string_view bytes);

    enum class Outcome { Data, Silence, Closed, Broken };
    struct Received {
        Outcome outcome;
        std::size_t count = 0;
    };
    Received Receive(std::span<char> buffer, unsigned long timeoutMs);

private:
    enum class Direction { In, Out };
    bool WaitUntilReady(Direction direction, unsigned long timeoutMs) const;

    // A SOCKET. Its header is kept out of this one, because it has to come before <windows.h>.
    std::optional<std::uintptr_t> m_socket;
};

} // namespace Rig
