#pragma once

#include "iostack/IOUSB.h"
#include "tests/iostack/Helpers.h"
#include "tests/support/Sandbox.h"

namespace TransportTests {

// The device's end of a named pipe that stands for a USB interface. Its calls block.
class CPipeDevice {
public:
    static constexpr DWORD kPipeBuffer = 0x10000;

    // Only a pipe of messages can send an empty packet.
    explicit CPipeDevice(const std::wstring& stem = L"usb", DWORD type = PIPE_TYPE_BYTE)
        : m_path(L"\\\\.\\pipe\\" + TestSupport::UniqueName(stem))
    {
        // Each open uses one up, trial opens included.
        for (XVWinApi::UniqueFile& instance : m_instances) {
            instance.reset(CreateNamedPipeW(m_path.c_str(), PIPE_ACCESS_DUPLEX, type, PIPE_UNLIMITED_INSTANCES,
                                            kPipeBuffer, kPipeBuffer, 0, nullptr));
        }
    }

    const std::wstring& Path() const { return m_path; }

    DisposablePtr<CIOUSB> Connect() const
    {
        auto connection = MakeDisposable<CIOUSB>();
        EXPECT_EQ(connection->Initialize(m_path.c_str()), S_OK);
        EXPECT_EQ(connection->Open(nullptr), S_OK);
        return connection;
    }

    bool HasClient() { return Connected() != nullptr; }
    void Unplug() { Connected()->reset(); }

    DWORD Waiting()
    {
        DWORD count = 0;
        PeekNamedPipe(Connected()->get(), nullptr, 0, nullptr, &count, nullptr);
        return count;
    }

    // False when the client has gone.
    bool Send(std::string_view bytes)
    {
        const XVWinApi::UniqueFile* pipe = Connected();
        DWORD count = 0;
        return pipe && WriteFile(pipe->get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    }

    // What one write of the client brought.
    std::string Receive()
    {
        std::string bytes(kPipeBuffer, '\0');
        DWORD count = 0;
        ReadFile(Connected()->get(), bytes.data(), kPipeBuffer, &count, nullptr);
        return bytes.substr(0, count);
    }

private:
    XVWinApi::UniqueFile* Connected()
    {
        if (!m_connected || !IsConnected(*m_connected)) {
            const auto found = std::ranges::find_if(m_instances, IsConnected);
            m_connected = found != m_instances.end() ? &*found : nullptr;
        }
        return m_connected;
    }

    static bool IsConnected(const XVWinApi::UniqueFile& pipe)
    {
        return pipe && PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, nullptr, nullptr);
    }

    const std::wstring m_path;
    std::array<XVWinApi::UniqueFile, 12> m_instances;
    XVWinApi::UniqueFile* m_connected = nullptr;
};

} // namespace TransportTests
