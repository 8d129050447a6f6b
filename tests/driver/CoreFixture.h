/*
 * Runs the driver core in the test's own process over a fake device and gives tests short ways to
 * call it. Open() or OpenAndLock() comes first and stores the handle; Call() passes it to the
 * interface method named, and Get(), Set() and SettingsSent() build on Call(). Tests steer the
 * device through its fields and read there what the core has sent.
 */
#pragma once

#include "driver/RestStiHandler.h"
#include "driver/VorelRest.h"
#include "rig/computer/UsbPrinter.h"
#include "tests/driver/FakeDevice.h"
#include "tests/support/Outcome.h"

#include <gtest/gtest.h>

namespace TestSupport {

// The real driver core, scan session and still-image handler, over a fake device model.
class CCore final : public CVorelRestScanner {
public:
    // The handler is given the session's address, so session has to stay declared before
    // m_handler.
    explicit CCore(FakeDevice& device) : session(device), m_handler(nullptr, &session)
    {
        SetDriverObjects(nullptr, &session, &m_handler);
    }
    // Sessions are closed here because the base class's destructor runs only after session and
    // m_handler are gone.
    ~CCore() override { CloseOwnSessions(); }

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    CFakeDeviceSession session;

private:
    XVRestScan::CRestStiHandler m_handler;
};

class CCoreTest : public testing::Test {
protected:
    ~CCoreTest() override
    {
        // Destroys the core before the checks, so that whatever it releases on its way out is
        // already counted.
        core.reset();
        EXPECT_EQ(device.services, 0);
        EXPECT_EQ(device.jobs, 0);
    }

    Outcome Open(CCore& through, std::wstring id, DWORD ioType = T_DEVICE_IO_USB)
    {
        return Invoke(through, &IScanner::OpenScannerSession, id.data(), ioType, &handle);
    }

    void OpenAndLock(DWORD ioType = T_DEVICE_IO_USB)
    {
        ASSERT_EQ(Open(*core, printer.stiIndex, ioType), kSuccess);
        ASSERT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
    }

    // Supplies the session's handle too.
    template <typename Method, typename... Arguments>
    Outcome Call(Method method, Arguments... arguments)
    {
        return Invoke(*core, method, handle, arguments...);
    }

    template <typename Interface, typename Record>
    Record Get(HRESULT (STDMETHODCALLTYPE Interface::*method)(DWORD, Record*, DWORD*))
    {
        Record record;
        std::memset(&record, 0xCD, sizeof(record));
        EXPECT_EQ(Call(method, &record), kSuccess);
        return record;
    }

    // What a front end does before it sets parameters.
    void ReadCapabilities()
    {
        Get(&IScanner::GetScannerCapabilities);
        Get(&IADF::GetADFCapabilities);
        Get(&ICompression::GetCompressionCapabilities);
    }

    static SCANNER_PARAMETERS Parameters(DWORD mode, DWORD width, DWORD length, WORD method = T_METHOD_FLATBED)
    {
        return {.dwWidth = width,
                .dwLength = length,
                .dwScanMode = mode,
                .byBitsPerChannel = static_cast<BYTE>(mode == BW ? 1 : 8),
                .wXResolution = 300,
                .wYResolution = 300,
                .wScanMethod = method};
    }

    Outcome Set(SCANNER_PARAMETERS parameters) { return Call(&IScanner::SetScannerParameters, &parameters); }

    // The settings with which a page is started now.
    std::map<std::string, DWORD> SettingsSent()
    {
        // Queues one page for the scan that follows. The scan parameters have to be set
        // beforehand.
        device.pages.push_back({.lineBytes = 1});
        EXPECT_EQ(Call(&IScanner::StartScan), kSuccess);
        EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
        return device.settings;
    }

    // The order matters: the printer uses the computer and the core uses the device, so each is
    // declared after what it needs and destroyed before it.
    Rig::CComputer computer;
    Rig::CUsbPrinter printer{computer};
    FakeDevice device;
    std::optional<CCore> core{std::in_place, device};
    DWORD handle = 0xDEAD;
};

} // namespace TestSupport
