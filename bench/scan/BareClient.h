#pragma once

#include "rig/frontend/Workstation.h"
#include "rig/socket/Socket.h"

#include <span>
#include <string>

namespace Bench {

// A USB connection must be able to time out and to be cancelled, so each of its reads has an event of its own.
enum class PipeReads { Blocking, Overlapped };

// The least that gets a page out of the simulated scanner: plain reads on one connection, without the driver.
// Failures are thrown as std::runtime_error.
class CBareClient {
public:
    CBareClient(const Rig::CScanner& scanner, Rig::Link link, PipeReads pipeReads);

    // Posts the job that the driver posted last, and asks for its page. The page's bytes are the next to be read.
    void RequestPage();
    // Fills the buffer.
    void Read(std::span<char> buffer);

private:
    std::string Ask(const std::string& method, const std::string& target, const std::string& body = {});
    void Send(std::string_view bytes);
    std::size_t Receive(std::span<char> buffer);
    template <typename Issue>
    DWORD UsePipe(Issue issue);

    const Rig::CScanner& m_scanner;
    const bool m_overlapped;
    // One of the two is open.
    XVWinApi::UniqueFile m_pipe;
    Rig::CSocket m_socket;
};

} // namespace Bench
