#include "rig/scanner/UsbPort.h"

#include <system_error>

namespace Rig {

namespace {

// A driver opens and closes the device several times in a row, and must find a free instance each time, even while
// the threads that served it last have not yet been given the processor.
constexpr unsigned kInstances = 16;
constexpr DWORD kPipeBufferSize = 512 * 1024;

} // namespace

CUsbPort::CUsbPort(std::wstring pipeName, HANDLE pulled, std::function<void(CChannel&)> serve)
    : m_pipeName(std::move(pipeName)), m_pulled(pulled), m_serve(std::move(serve))
{
    std::vector<DeviceHandle> pipes;
    while (pipes.size() < kInstances) {
        if (!pipes.emplace_back(CreateInstance()))
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateNamedPipe");
    }
    for (DeviceHandle& pipe : pipes)
        m_listeners.emplace_back(&CUsbPort::Listen, this, std::move(pipe));
}

DeviceHandle CUsbPort::CreateInstance() const
{
    return DeviceHandle(CreateNamedPipeW(m_pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
                                         kPipeBufferSize, kPipeBufferSize, 0, nullptr));
}

// An instance is closed, not disconnected and used again: that way the client can still read what was sent.
void CUsbPort::Listen(DeviceHandle pipe)
{
    for (; pipe; pipe = CreateInstance()) {
        try {
            CPendingIo connection(pipe.get(), m_pulled);
            connection.Start([&](OVERLAPPED* record) { return ConnectNamedPipe(pipe.get(), record); });
            // Not pending means that the client came first.
            if (connection.IsPending())
                connection.Finish();
        } catch (const ConnectionEnded&) {
            return;
        }
        CChannel channel(pipe.get(), m_pulled);
        ++m_clients;
        m_serve(channel);
        --m_clients;
        if (WaitForSingleObject(m_pulled, 0) == WAIT_OBJECT_0)
            return;
    }
}

} // namespace Rig
