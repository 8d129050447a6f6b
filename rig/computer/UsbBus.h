#pragma once

#include "rig/computer/DeviceTree.h"
#include "winapi/Handles.h"

#include <atomic>
#include <deque>
#include <map>
#include <string>

namespace Rig {

// The files through which a program talks to USB devices. Their handles are real pipe handles, so waiting for and
// cancelling overlapped calls needs no simulation. Any thread may call.
class CUsbBus {
public:
    static constexpr DWORD kInterruptPacketSize = 8;

    CUsbBus(CSystemCalls& calls, CDeviceTree& tree) : m_calls(calls), m_tree(tree) {}

    // While the node is attached, opening `path` opens the named pipe.
    void ConnectPipe(const CDeviceNode& node, const std::wstring& path, const std::wstring& pipeName);

    // While the node is attached, `path` opens and answers the USB scanner driver's I/O controls.
    void ConnectScanner(const CDeviceNode& node, const std::wstring& path, bool hasInterruptPipe);

    // The packet waits in the device until somebody asks for it.
    void RaiseInterrupt(const std::wstring& path, std::string packet);

    // Unplugging aborts the calls that wait on the files of the node and its descendants. Those handles stay dead.
    void SetPlugged(CDeviceNode& node, bool plugged);

    size_t OpenHandles() const { return m_files.size(); }

    // The interrupt packet size that scanners state, which a test may make any size at all.
    std::atomic<DWORD> statedInterruptPacketSize = kInterruptPacketSize;

    Served<HANDLE> CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD flags, HANDLE);
    Served<BOOL> ReadFile(HANDLE handle, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
    Served<BOOL> WriteFile(HANDLE handle, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    Served<BOOL> DeviceIoControl(HANDLE handle, DWORD code, LPVOID, DWORD, LPVOID output, DWORD outputSize,
                                 LPDWORD returned, LPOVERLAPPED overlapped);
    Served<BOOL> CloseHandle(HANDLE handle);

private:
    struct Endpoint {
        DEVINST node = 0;
        std::wstring pipeName; // Empty for a scanner link.
        bool hasInterruptPipe = false;
        std::deque<std::string> interrupts;
    };

    struct File {
        Endpoint* endpoint = nullptr;
        XVWinApi::UniqueFile deviceEnd; // Of a scanner link: interrupts are written here.
        bool listening = false;
        bool dead = false;
    };

    bool IsAttached(const Endpoint& endpoint);
    HANDLE OpenScannerLink(File& file, DWORD flags);
    void DeliverInterrupts(File& file);
    Served<BOOL> FailOrPassOn(HANDLE handle, const char* function = __builtin_FUNCTION());

    CSystemCalls& m_calls;
    CDeviceTree& m_tree;
    std::map<std::wstring, Endpoint, NameOrder> m_endpoints; // By path. None is ever erased.
    std::map<HANDLE, File> m_files;
    unsigned m_linksOpened = 0;
};

} // namespace Rig
