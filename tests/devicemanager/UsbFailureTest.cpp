#include "tests/devicemanager/ComputerFixture.h"

using namespace XVDeviceManager;

namespace {

// Each system call of an operation is made to fail in turn. A test that reads a whole computer some hundred times gives
// it no more nodes than it takes to reach every kind of call.
class UsbFailure : public TestSupport::CComputerFixture {
protected:
    UsbFailure()
    {
        for (const std::wstring& id : {printer.faxId, printer.restId})
            computer.tree.Remove(printer.Node(id));
        for (Rig::CDeviceNode* node : computer.tree.Nodes()) {
            if (node->InstanceId().find(L"&MI_02") != std::wstring::npos)
                computer.tree.Remove(*node);
        }
    }

    const Rig::CUsbPrinter printer{computer};
};

TEST_F(UsbFailure, OpeningGivesTheRightDeviceOrNoneAndLeaksNothing)
{
    unsigned refusals = 0;
    for (unsigned ordinal = 1;; ++ordinal) {
        computer.calls.Reset();
        computer.calls.FailCall(ordinal);
        IDevice* device = nullptr;
        const HRESULT result =
            manager->OpenDevice(printer.printerPort.c_str(), ConnectionType_USB, &device, nullptr, true);
        SCOPED_TRACE(std::to_string(ordinal) + " " + computer.calls.LastFailed());

        ASSERT_EQ(computer.OpenHandles(), 0u);
        if (result == S_OK) {
            EXPECT_EQ(device->GetSerialNumber(), XVUtils::ToCi(printer.serialNumber));
            manager->CloseDevice(device);
        } else {
            EXPECT_TRUE(result == E_DM_FAIL || result == E_DM_DEVICENOTFOUND || result == E_DM_INVALIDARG) << result;
            EXPECT_EQ(device, nullptr);
            ++refusals;
        }
        if (computer.calls.LastFailed().empty()) {
            EXPECT_EQ(result, S_OK);
            break;
        }
    }
    EXPECT_GT(refusals, 0u);
}

} // namespace
