// Calls in the middle of a page that is larger than what the driver reads ahead. Over USB the rest of that page holds
// the one channel and waits for the caller, so a call that waited for the channel would never return.

#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Outcome.h"
#include "winapi/Thread.h"

using namespace Rig;
using namespace TestSupport;
using namespace XVWinApi;
using namespace std::chrono_literals;

namespace {

// Only black and white can be scanned before the capabilities have been read.
constexpr WORD kResolution = 1200;
constexpr DWORD kLineBytes = 1200;
constexpr DWORD kLines = 5000;

class MidPage : public CEachLinkSessionTest {
protected:
    // No capability is read first, so that none is in a cache.
    void BeginPage()
    {
        scanner.LoadPlaten(page);
        SCANNER_PARAMETERS parameters = ParametersFor(RequestFor(page, ScanSource::Platen, kResolution));
        ASSERT_EQ(Invoke(*object, &IScanner::OpenScannerSession, deviceId.data(), ioType, &session), kSuccess);
        ASSERT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
        ASSERT_EQ(Call(&IScanner::SetScannerParameters, &parameters), kSuccess);
        ASSERT_EQ(Call(&IScanner::StartScan), kSuccess);
        ASSERT_EQ(Call(&IScanner::ReadScan, lines.data(), kLineBytes), kSuccess);
    }

    void ExpectTheRestOfThePage()
    {
        EXPECT_EQ(Call(&IScanner::ReadScan, lines.data() + kLineBytes, (kLines - 1) * kLineBytes), kSuccess);
        EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
        EXPECT_TRUE(lines == *page.data);
    }

    void ExpectAGoodScanByAnotherObject()
    {
        EXPECT_NE(scanner.JobState(), "Processing");
        CFrontEnd frontEnd = OpenFrontEnd();
        ExpectAGoodScan(frontEnd);
    }

    const Page page = NoisePage(ColorMode::BlackAndWhite, kLineBytes * 8, kLines);
    Bytes lines = Bytes(page.data->size());
    const UniqueHandle event = MakeAutoResetEvent();
};

INSTANTIATE_TEST_SUITE_P(, MidPage, EachLink(), testing::PrintToStringParamName());

class MidPageEvents : public MidPage {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Invoke(*handler, &IStiHandler::StiInitialize, nullptr, ioType, T_STI_NOTIFICATIONS,
                         usbPrinter->ScannerKey().Open().get()),
                  kSuccess);
        handler->SetStiEventHandle(event.get());
        handler->EnableStiEventMonitoring();
        ASSERT_TRUE(scanner.WaitForDestinations(1, 2min));
    }

    const ComPtr<IStiHandler> handler = Offering(&IStiHandler::StiInitialize);
};

INSTANTIATE_TEST_SUITE_P(, MidPageEvents, testing::Values(Link::Usb), testing::PrintToStringParamName());

} // namespace

TEST_P(MidPage, AQuestionIsAnsweredOrRefusedAndThePageComesWhole)
{
    ASSERT_NO_FATAL_FAILURE(BeginPage());
    const bool answered = GetParam() == Link::Network;

    BYTE ready = TRUE;
    Call(&IADF::ADFIsReady, &ready);
    EXPECT_FALSE(ready);
    SCANNER_CAPABILITIES platen;
    EXPECT_EQ(Call(&IScanner::GetScannerCapabilities, &platen) == kSuccess, answered);
    ADF3_CAPABILITIES feeder;
    Call(&IADF3::GetADF3Capabilities, &feeder);
    TUniqueResource<LPWSTR, ::CoTaskMemFree> shortcut;
    EXPECT_HRESULT_FAILED(
        Call(&IHWProperty::GetHWPropString, std::wstring(PROPSTR_AIO_FRONTPANEL_SHORTCUT).data(), shortcut.put())
            .result);
    DWORD flowState = 0;
    EXPECT_HRESULT_FAILED(
        Call(&IHWProperty::GetHWPropValue, std::wstring(PROP_AIO_FRONTPANEL_FLOW_STATE).data(), &flowState).result);
    EXPECT_EQ(Call(&IScanner::UnlockScanner), kSuccess);
    EXPECT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
    ExpectTheRestOfThePage();

    EXPECT_EQ(Call(&IScanner::GetScannerCapabilities, &platen), kSuccess);
    EXPECT_EQ(Call(&IADF3::GetADF3Capabilities, &feeder), kSuccess);
    EXPECT_TRUE(feeder.byHasADF) << "a refusal is not remembered";
}

TEST_P(MidPage, ClosingTheSessionEndsTheJob)
{
    ASSERT_NO_FATAL_FAILURE(BeginPage());
    EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
    ExpectAGoodScanByAnotherObject();
}

TEST_P(MidPage, ReleasingTheObjectEndsTheJob)
{
    ASSERT_NO_FATAL_FAILURE(BeginPage());
    object.reset();
    EXPECT_EQ(driver->CallExport("DllCanUnloadNow"), S_OK);
    ExpectAGoodScanByAnotherObject();
}

TEST_P(MidPageEvents, AnInterruptIsSignalledAfterThePage)
{
    ASSERT_NO_FATAL_FAILURE(BeginPage());
    ASSERT_TRUE(scanner.PressScan());
    EXPECT_EQ(WaitForSingleObject(event.get(), 500), DWORD{WAIT_TIMEOUT});
    ExpectTheRestOfThePage();
    EXPECT_EQ(WaitForSingleObject(event.get(), 120000), WAIT_OBJECT_0);
}

TEST_P(MidPageEvents, ListeningEndsAtOnceAndTheDeviceLearnsOfItAfterThePage)
{
    ASSERT_NO_FATAL_FAILURE(BeginPage());
    ASSERT_TRUE(scanner.PressScan());
    EXPECT_EQ(handler->DisableStiEventMonitoring(FALSE), S_OK);
    ExpectTheRestOfThePage();
    EXPECT_TRUE(scanner.Destinations().empty());
}
