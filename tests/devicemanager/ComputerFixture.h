#pragma once

#include "devicemanager/DeviceManagerLib.h"
#include "rig/computer/UsbPrinter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Printing.h"
#include "utils/SxSConfig.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace TestSupport {

// Keeps the figures that it is shown, and cancels at the given report: 1 is the first.
class CRecordingProgress : public XVUtils::CProgress {
public:
    explicit CRecordingProgress(unsigned cancelAt = UINT_MAX) : m_cancelAt(cancelAt) {}

    bool OnProgress(double percent, const wchar_t* format, va_list) override
    {
        EXPECT_EQ(static_cast<const void*>(format), nullptr);
        figures.push_back(percent);
        return !Cancelled();
    }

    bool Cancelled() const { return figures.size() >= m_cancelAt; }

    std::vector<double> figures;

private:
    const unsigned m_cancelAt;
};

// An empty computer with the product's configuration, the started library and a manager. No test may leave a handle of
// the computer open.
class CComputerFixture : public testing::Test {
protected:
    using IDevice = XVDeviceManager::IDevice;

    CComputerFixture()
    {
        XVUtils::CSxSConfig::SetSxSProductFolder(product.Name());
        EXPECT_EQ(XVDeviceManager::InitDeviceManagerLib(), S_OK);
        EXPECT_EQ(XVDeviceManager::OpenDeviceManager(&manager), S_OK);
    }

    ~CComputerFixture() override
    {
        for (IDevice* device : m_opened)
            EXPECT_EQ(manager->CloseDevice(device), S_OK);
        EXPECT_EQ(XVDeviceManager::TermDeviceManagerLib(), S_OK);
        EXPECT_EQ(computer.OpenHandles(), 0u);
    }

    // By serial number or port. The device is closed when the test ends.
    IDevice& OpenUsb(const std::wstring& id)
    {
        IDevice* device = nullptr;
        if (manager->OpenDevice(id.c_str(), XVDeviceManager::ConnectionType_USB, &device, nullptr, false) != S_OK)
            throw std::runtime_error("the device does not open");
        return CloseAtEnd(device);
    }

    IDevice& CloseAtEnd(IDevice* device) { return *m_opened.emplace_back(device); }

    Rig::CProductFolder product;
    Rig::CComputer computer;
    CFakeClock clock;
    XVDeviceManager::IDeviceManager* manager = nullptr;

private:
    std::vector<IDevice*> m_opened;
};

} // namespace TestSupport
