#pragma once

#include "rig/scanner/Channel.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Rig {

// The device's USB interface for as long as it is plugged in: a named pipe that can be opened once this is constructed.
class CUsbPort {
public:
    // `pulled` is the event that ends all connections. The caller owns it, and sets it before destroying the port.
    CUsbPort(std::wstring pipeName, HANDLE pulled, std::function<void(CChannel&)> serve);

    unsigned Clients() const { return m_clients; }

private:
    DeviceHandle CreateInstance() const;
    void Listen(DeviceHandle pipe);

    const std::wstring m_pipeName;
    const HANDLE m_pulled;
    const std::function<void(CChannel&)> m_serve;
    std::atomic<unsigned> m_clients = 0;
    std::vector<std::jthread> m_listeners;
};

} // namespace Rig
