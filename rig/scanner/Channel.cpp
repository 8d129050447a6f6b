#include "rig/scanner/Channel.h"

#include <system_error>

namespace Rig {

DeviceHandle MakeManualResetEvent()
{
    DeviceHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
    return event;
}

CPendingIo::CPendingIo(HANDLE file, HANDLE pulled) : m_file(file), m_pulled(pulled)
{
    m_record.hEvent = m_done.get();
}

CPendingIo::~CPendingIo()
{
    if (!m_pending)
        return;
    DWORD moved = 0;
    CancelIoEx(m_file, &m_record);
    GetOverlappedResult(m_file, &m_record, &moved, TRUE);
}

bool CPendingIo::WouldBlock() const
{
    const HANDLE events[] = {m_pulled, m_done.get()};
    return m_pending && WaitForMultipleObjects(std::size(events), events, FALSE, 0) == WAIT_TIMEOUT;
}

DWORD CPendingIo::Finish()
{
    const HANDLE events[] = {m_pulled, m_done.get()};
    if (!m_pending || WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE) == WAIT_OBJECT_0)
        throw ConnectionEnded{};
    m_pending = false;
    DWORD moved = 0;
    if (!GetOverlappedResult(m_file, &m_record, &moved, TRUE))
        throw ConnectionEnded{};
    return moved;
}

bool CChannel::HasInput()
{
    StartRead();
    return !m_read.WouldBlock();
}

std::string_view CChannel::Read()
{
    StartRead();
    const DWORD size = m_read.Finish();
    if (size == 0)
        throw ConnectionEnded{};
    return {m_input.data(), size};
}

void CChannel::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        m_write.Start([&](OVERLAPPED* record) {
            return m_writeFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, record);
        });
        bytes.remove_prefix(m_write.Finish());
    }
}

void CChannel::StartRead()
{
    if (m_read.IsPending())
        return;
    m_read.Start([&](OVERLAPPED* record) {
        return ReadFile(m_file, m_input.data(), static_cast<DWORD>(m_input.size()), nullptr, record);
    });
}

} // namespace Rig
