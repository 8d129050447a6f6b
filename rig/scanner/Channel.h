#pragma once

#include "winapi/Handles.h"

#include <windows.h>

#include <array>
#include <string_view>

namespace Rig {

// The other end has gone, or the device has dropped the connection.
struct ConnectionEnded {};

// The device's threads keep clear of the product's system wrappers, which a test may replace at any moment.
using DeviceHandle = XVWinApi::TUniqueResource<HANDLE, ::CloseHandle>;

DeviceHandle MakeManualResetEvent();

// One request for overlapped I/O, which is cancelled and waited for if it is still pending at the end of its life.
class CPendingIo {
public:
    // Owns neither handle. `pulled` is the event that ends every wait.
    CPendingIo(HANDLE file, HANDLE pulled);
    ~CPendingIo();
    CPendingIo(const CPendingIo&) = delete;
    CPendingIo& operator=(const CPendingIo&) = delete;

    // `issue` makes the system call with the record that it is given, and returns its result.
    template <typename Issue>
    void Start(Issue issue)
    {
        m_pending = issue(&m_record) || GetLastError() == ERROR_IO_PENDING;
    }

    bool IsPending() const { return m_pending; }
    bool WouldBlock() const;
    // The bytes moved. Throws ConnectionEnded.
    DWORD Finish();

private:
    const HANDLE m_file;
    const HANDLE m_pulled;
    const DeviceHandle m_done = MakeManualResetEvent();
    OVERLAPPED m_record{};
    bool m_pending = false;
};

// The device's end of a pipe or a socket, for one thread. Read and Write throw ConnectionEnded.
class CChannel {
public:
    // Owns neither handle. The file must be open for overlapped I/O.
    CChannel(HANDLE file, HANDLE pulled, decltype(&WriteFile) writeFile = WriteFile)
        : m_file(file), m_writeFile(writeFile), m_read(file, pulled), m_write(file, pulled)
    {}

    // Whether Read would return or throw at once.
    bool HasInput();
    // At least one byte, valid until the next call of Read or HasInput.
    std::string_view Read();
    void Write(std::string_view bytes);

private:
    void StartRead();

    const HANDLE m_file;
    const decltype(&WriteFile) m_writeFile;
    std::array<char, 4096> m_input{};
    CPendingIo m_read;
    CPendingIo m_write;
};

} // namespace Rig
