#include "rig/computer/UsbBus.h"

#include <ddk/usbscan.h>
#include <winioctl.h>

#include <cstring>

namespace Rig {

namespace {

constexpr USHORT kBulkPacketSize = 512;
constexpr DWORD kInterruptBufferSize = 4096;

// A USB interface can be opened again the moment it is closed; a pipe's server needs time to offer a new instance.
HANDLE OpenPipe(const std::wstring& name, DWORD access, DWORD flags)
{
    constexpr DWORD kPatienceMs = 5000;
    for (const DWORD start = GetTickCount();; Sleep(1)) {
        HANDLE pipe = CreateFileW(name.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
        if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY)
            return pipe;
        if (GetTickCount() - start > kPatienceMs)
            return FailWith(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    }
}

USBSCAN_PIPE_CONFIGURATION PipeConfiguration(bool hasInterruptPipe)
{
    return {hasInterruptPipe ? 3u : 2u,
            {{kBulkPacketSize, 0x01, 0, USBSCAN_PIPE_BULK},
             {kBulkPacketSize, BULKIN_FLAG | 0x02, 0, USBSCAN_PIPE_BULK},
             {CUsbBus::kInterruptPacketSize, BULKIN_FLAG | 0x03, 7, USBSCAN_PIPE_INTERRUPT}}};
}

template <typename Record>
BOOL Answer(const Record& record, void* output, DWORD outputSize, DWORD* returned)
{
    if (outputSize < sizeof(record))
        return FailWith(ERROR_INVALID_PARAMETER);
    std::memcpy(output, &record, sizeof(record));
    if (returned)
        *returned = sizeof(record);
    return TRUE;
}

} // namespace

void CUsbBus::ConnectPipe(const CDeviceNode& node, const std::wstring& path, const std::wstring& pipeName)
{
    const std::scoped_lock lock(m_calls.Lock());
    m_endpoints[path] = {node.Handle(), pipeName, false, {}};
}

void CUsbBus::ConnectScanner(const CDeviceNode& node, const std::wstring& path, bool hasInterruptPipe)
{
    const std::scoped_lock lock(m_calls.Lock());
    m_endpoints[path] = {node.Handle(), {}, hasInterruptPipe, {}};
}

void CUsbBus::RaiseInterrupt(const std::wstring& path, std::string packet)
{
    const std::scoped_lock lock(m_calls.Lock());
    Endpoint& endpoint = m_endpoints.at(path);
    if (!IsAttached(endpoint))
        return;
    endpoint.interrupts.push_back(std::move(packet));
    for (auto& [handle, file] : m_files) {
        if (file.endpoint == &endpoint && file.listening && !file.dead)
            DeliverInterrupts(file);
    }
}

void CUsbBus::SetPlugged(CDeviceNode& node, bool plugged)
{
    const std::scoped_lock lock(m_calls.Lock());
    node.plugged = plugged;
    for (auto& [handle, file] : m_files) {
        if (!IsAttached(*file.endpoint)) {
            file.dead = true;
            CancelIoEx(handle, nullptr);
        }
    }
}

Served<HANDLE> CUsbBus::CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD flags,
                                    HANDLE)
{
    std::unique_lock lock(m_calls.Lock());
    const auto found = path ? m_endpoints.find(path) : m_endpoints.end();
    if (found == m_endpoints.end())
        return std::nullopt;
    if (CSystemCall(m_calls).Fails())
        return INVALID_HANDLE_VALUE;
    if (!IsAttached(found->second))
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);

    File file;
    file.endpoint = &found->second;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const std::wstring pipeName = file.endpoint->pipeName; pipeName.empty()) {
        handle = OpenScannerLink(file, flags);
    } else {
        // The pipe's server may live in this process, and then needs the lock to get on.
        lock.unlock();
        handle = OpenPipe(pipeName, access, flags);
        lock.lock();
    }
    if (handle != INVALID_HANDLE_VALUE)
        m_files[handle] = std::move(file);
    return handle;
}

Served<BOOL> CUsbBus::ReadFile(HANDLE handle, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    return FailOrPassOn(handle);
}

Served<BOOL> CUsbBus::WriteFile(HANDLE handle, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    return FailOrPassOn(handle);
}

Served<BOOL> CUsbBus::DeviceIoControl(HANDLE handle, DWORD code, LPVOID, DWORD, LPVOID output, DWORD outputSize,
                                      LPDWORD returned, LPOVERLAPPED overlapped)
{
    const std::scoped_lock lock(m_calls.Lock());
    const auto found = m_files.find(handle);
    if (found == m_files.end())
        return std::nullopt;
    if (const auto failure = FailOrPassOn(handle))
        return failure;

    File& file = found->second;
    const bool hasInterruptPipe = file.endpoint->hasInterruptPipe;
    if (code == static_cast<DWORD>(IOCTL_GET_PIPE_CONFIGURATION))
        return Answer(PipeConfiguration(hasInterruptPipe), output, outputSize, returned);
    if (code == static_cast<DWORD>(IOCTL_GET_CHANNEL_ALIGN_RQST)) {
        const CHANNEL_INFO sizes = {hasInterruptPipe ? statedInterruptPacketSize.load() : 0, kBulkPacketSize,
                                    kBulkPacketSize};
        return Answer(sizes, output, outputSize, returned);
    }
    if (code != static_cast<DWORD>(IOCTL_WAIT_ON_DEVICE_EVENT) || !hasInterruptPipe || !overlapped)
        return FailWith(ERROR_NOT_SUPPORTED);

    file.listening = true;
    DeliverInterrupts(file);
    return ::ReadFile(handle, output, outputSize, returned, overlapped);
}

Served<BOOL> CUsbBus::CloseHandle(HANDLE handle)
{
    const std::scoped_lock lock(m_calls.Lock());
    // Taken out before it dies, for closing its own handle leads back here.
    const auto file = m_files.extract(handle);
    return std::nullopt;
}

bool CUsbBus::IsAttached(const Endpoint& endpoint)
{
    const CDeviceNode* node = m_tree.Find(endpoint.node);
    return node && node->IsAttached();
}

HANDLE CUsbBus::OpenScannerLink(File& file, DWORD flags)
{
    const std::wstring name = L"\\\\.\\pipe\\SimulatedInterrupts-" + std::to_wstring(GetCurrentProcessId()) + L'-' +
                              std::to_wstring(++m_linksOpened);
    file.deviceEnd.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_NOWAIT,
                                          PIPE_UNLIMITED_INSTANCES, kInterruptBufferSize, 0, 0, nullptr));
    HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (handle != INVALID_HANDLE_VALUE)
        SetNamedPipeHandleState(handle, &mode, nullptr, nullptr);
    return handle;
}

void CUsbBus::DeliverInterrupts(File& file)
{
    for (auto& packets = file.endpoint->interrupts; !packets.empty(); packets.pop_front()) {
        DWORD written = 0;
        ::WriteFile(file.deviceEnd.get(), packets.front().data(), static_cast<DWORD>(packets.front().size()), &written,
                    nullptr);
    }
}

Served<BOOL> CUsbBus::FailOrPassOn(HANDLE handle, const char* function)
{
    const std::scoped_lock lock(m_calls.Lock());
    const auto found = m_files.find(handle);
    if (found == m_files.end())
        return std::nullopt;
    if (CSystemCall(m_calls, function).Fails())
        return FALSE;
    return found->second.dead ? Served<BOOL>(FailWith(ERROR_DEVICE_NOT_CONNECTED)) : std::nullopt;
}

} // namespace Rig
