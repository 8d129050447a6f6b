/*
 * Opens the addresses of a simulated USB printer with plain Win32 calls and checks that reads,
 * writes, waits and unplugging end as they would on a device. Data for the scan address comes
 * through a named pipe whose server end the test holds, and interrupts come from the printer
 * object. One event and one OVERLAPPED serve the overlapped calls of a test, so a call must have
 * ended before the next one starts.
 */
#include "tests/devicemanager/ComputerFixture.h"
#include "tests/support/Sandbox.h"

#include <ddk/usbscan.h>
#include <winioctl.h>

using XVWinApi::UniqueFile;
using XVWinApi::UniqueHandle;

namespace {

// What the end-to-end scans rely on: the addresses of a simulated printer behave as a USB device's do.
class UsbFiles : public TestSupport::CComputerFixture {
protected:
    static UniqueFile Open(const std::wstring& path)
    {
        return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr));
    }

    // The error with which the overlapped call ends; WAIT_TIMEOUT while it goes on.
    DWORD Outcome(const UniqueFile& file, DWORD timeout = 5000)
    {
        // A timeout of 0 turns this into a poll, which is how a test shows that a wait is still
        // pending.
        if (WaitForSingleObject(done.get(), timeout) != WAIT_OBJECT_0)
            return WAIT_TIMEOUT;
        return GetOverlappedResult(file.get(), &overlapped, &count, FALSE) ? ERROR_SUCCESS : GetLastError();
    }

    const std::wstring pipeName = L"\\\\.\\pipe\\" + TestSupport::UniqueName(L"Usb");
    // Needs pipeName to be initialized first, as overlapped needs done, so the order of these
    // members matters.
    const Rig::CUsbPrinter printer{computer, {.pipeName = pipeName}};
    const UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED overlapped = {.hEvent = done.get()};
    char buffer[Rig::CUsbBus::kInterruptPacketSize] = {};
    DWORD count = 0;
};

TEST_F(UsbFiles, TheScanAddressReachesThePipeUntilTheDeviceIsUnplugged)
{
    // The pipe's server end must exist before the scan address is opened.
    const UniqueFile device(CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, 0, 1, 64, 64, 0, nullptr));
    const UniqueFile file = Open(printer.scanPath);
    ASSERT_TRUE(file);
    ASSERT_TRUE(WriteFile(device.get(), "hello", 5, &count, nullptr));
    ReadFile(file.get(), buffer, sizeof(buffer), nullptr, &overlapped);
    EXPECT_EQ(Outcome(file), DWORD{ERROR_SUCCESS});
    EXPECT_STREQ(buffer, "hello");

    ReadFile(file.get(), buffer, sizeof(buffer), nullptr, &overlapped);
    printer.Unplug();
    EXPECT_EQ(Outcome(file), DWORD{ERROR_OPERATION_ABORTED});
    EXPECT_FALSE(Open(printer.scanPath));

    printer.PlugIn();
    // A handle from before the unplugging stays dead although the printer is back.
    EXPECT_FALSE(WriteFile(file.get(), "x", 1, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_DEVICE_NOT_CONNECTED});
}

TEST_F(UsbFiles, EachInterruptEndsOneWaitEvenWhenItCameFirst)
{
    // Raised before the link is even open, so it has to be remembered until the first wait.
    printer.RaiseInterrupt();
    const UniqueFile link = Open(printer.scannerLink);
    const auto wait = [&] {
        DeviceIoControl(link.get(), IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer, sizeof(buffer), &count,
                        &overlapped);
    };

    wait();
    EXPECT_EQ(Outcome(link), DWORD{ERROR_SUCCESS});
    wait();
    EXPECT_EQ(Outcome(link, 0), DWORD{WAIT_TIMEOUT});
    printer.RaiseInterrupt();
    EXPECT_EQ(Outcome(link), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(count, sizeof(buffer));

    wait();
    CancelIo(link.get());
    EXPECT_EQ(Outcome(link), DWORD{ERROR_OPERATION_ABORTED});
}

} // namespace
