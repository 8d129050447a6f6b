/*
 * Passes a page from a worker thread to the reader through a ring of fixed buffers. One semaphore
 * counts the full buffers and the other the empty ones, so each side touches a buffer only while
 * it holds it.
 */
#include "bench/scan/BareRing.h"

#include <algorithm>

namespace Bench {

namespace {

constexpr std::size_t kBufferSize = 0x1FFF8;
constexpr DWORD kBufferCount = 25;

} // namespace

CBareRing::CBareRing(CBareClient& client, std::size_t pageSize) : m_ring(kBufferSize * kBufferCount)
{
    if (!m_full.Create(0, kBufferCount) || !m_empty.Create(kBufferCount, kBufferCount))
        throw std::runtime_error("the bare ring has no semaphores");
    m_worker = XVWinApi::StartThread([this, &client, pageSize] { Fill(client, pageSize); });
}

CBareRing::~CBareRing()
{
    SetEvent(m_stop.get());
    WaitForSingleObject(m_worker.get(), INFINITE);
}

void CBareRing::Read(std::span<char> buffer)
{
    while (!buffer.empty()) {
        // The reader waits only on entering a buffer and gives it back only on using up its last
        // byte, so small reads share one wait. If the worker has ended and nothing is full, the
        // wait yields another result and the read throws.
        const std::size_t offset = m_consumed % kBufferSize;
        if (offset == 0 && m_full.TakeOrWaitFor(m_worker.get()) != WAIT_OBJECT_0)
            throw std::runtime_error("the bare ring has lost the scanner");

        const std::size_t count = std::min(buffer.size(), kBufferSize - offset);
        std::copy_n(&m_ring[m_consumed % m_ring.size()], count, buffer.data());
        buffer = buffer.subspan(count);
        m_consumed += count;
        if (offset + count == kBufferSize)
            m_empty.Release();
    }
}

void CBareRing::Fill(CBareClient& client, std::size_t pageSize)
{
    client.RequestPage();
    for (std::size_t at = 0; at < pageSize && m_empty.TakeOrWaitFor(m_stop.get()) == WAIT_OBJECT_0; at += kBufferSize) {
        client.Read({&m_ring[at % m_ring.size()], std::min(kBufferSize, pageSize - at)});
        m_full.Release();
    }
}

} // namespace Bench
