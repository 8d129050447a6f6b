/*
 * Installs a network printer again and again with a later system call failing each time, and
 * checks that an attempt ends either with the whole installation or with nothing left. The set-up
 * records what a faultless installation adds and which functions it gives, then removes it; the
 * loop compares with that record. The test runs for two Windows versions, which install in
 * different ways.
 */
#include "tests/devicemanager/network/NetworkFixture.h"

namespace {

using namespace XVDeviceManager;
using Version = TestSupport::CFakeWindows::Version;

// Makes the first call to the computer fail, then the second, and so on until none is left.
class InstallFaults : public TestSupport::CNetworkFixture, public testing::WithParamInterface<Version> {
protected:
    void SetUp() override
    {
        windows.version = GetParam();
        wsd.answersWithinExecute = true;
        ASSERT_EQ(Discover(lan).Install(nullptr), S_OK);
        whole = Inventory();
        functions = FunctionsOf(Open(lan.serialNumber));
        ASSERT_EQ(Open(lan.serialNumber).Uninstall(nullptr, false), S_OK);
    }

    const Rig::LanDevice lan = Rig::LanDevice::Numbered(1);
    Names whole;
    Functions functions;
};

TEST_P(InstallFaults, AnInstallationIsWholeOrTakenBack)
{
    unsigned failures = 0;
    for (unsigned call = 1; !HasFailure(); ++call) {
        Device& device = Discover(lan);
        computer.calls.FailCall(call);
        const HRESULT hr = device.Install(nullptr);
        const std::string failed = computer.calls.LastFailed();
        // LastFailed must be read before this reset, and the reset must come before the checks and
        // the uninstallation, which could otherwise meet the injected fault.
        computer.calls.Reset();
        SCOPED_TRACE(testing::Message() << "call " << call << ", " << failed);

        if (hr == S_OK) {
            // A call may fail and the installation still succeed, but then nothing may be missing.
            EXPECT_EQ(Inventory(), whole);
            Device& installed = Open(lan.serialNumber);
            EXPECT_EQ(FunctionsOf(installed), functions);
            EXPECT_EQ(installed.Uninstall(nullptr, false), S_OK);
        } else {
            EXPECT_TRUE(hr == E_DM_FAIL || (GetParam() == Version::Eight && hr == E_DM_NOTINITIALIZED)) << hr;
            ++failures;
        }
        EXPECT_EQ(Inventory(), Names{});
        // No call failed, so the number has passed the last call and the run was a faultless one.
        if (failed.empty())
            break;
    }
    EXPECT_GT(failures, 50U);
}

INSTANTIATE_TEST_SUITE_P(, InstallFaults, testing::Values(Version::Seven, Version::Eight), [](const auto& test) {
    return test.param == Version::Seven ? "ThroughThePortMonitor" : "ThroughWsd";
});

} // namespace
