#pragma once

#include "bench/scan/BareClient.h"
#include "iostack/QuickSemaphore.h"
#include "winapi/Thread.h"

#include <vector>

namespace Bench {

// Reads a page ahead as a scan does, through as many buffers of the same size, and does nothing else.
class CBareRing {
public:
    // Requests the page. The client belongs to the ring's thread from then on.
    CBareRing(CBareClient& client, std::size_t pageSize);
    ~CBareRing();

    // Fills the buffer, or throws std::runtime_error.
    void Read(std::span<char> buffer);

private:
    void Fill(CBareClient& client, std::size_t pageSize);

    std::vector<char> m_ring;
    std::size_t m_consumed = 0;
    XVIOStack::CQuickSemaphore m_full;
    XVIOStack::CQuickSemaphore m_empty;
    const XVWinApi::UniqueHandle m_stop = XVWinApi::MakeManualResetEvent();
    XVWinApi::UniqueHandle m_worker;
};

} // namespace Bench
