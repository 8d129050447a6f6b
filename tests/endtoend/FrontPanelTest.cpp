#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Outcome.h"
#include "winapi/Thread.h"

using namespace Rig;
using namespace TestSupport;
using namespace XVWinApi;

namespace {

class FrontPanel : public testing::WithParamInterface<WalkupGeneration>, public CEndToEndTest {
protected:
    // Single-threaded, as a front end with windows is: the driver's thread cannot lean on the caller's apartment.
    FrontPanel()
        : CEndToEndTest({.scanner = {.walkup = GetParam(), .preparingReads = 0}, .apartment = COINIT_APARTMENTTHREADED})
    {}
};

} // namespace

TEST_P(FrontPanel, AScanStartedThereSignalsTheEventAndTellsWhatWasChosen)
{
    const UniqueHandle event = MakeAutoResetEvent();
    ComPtr<IStiHandler> handler;
    CreateScannerObject()->QueryInterface(IID_IStiHandler, handler.put_void());
    ASSERT_EQ(Invoke(*handler, &IStiHandler::StiInitialize, deviceId.data(), ioType, T_STI_NOTIFICATIONS,
                     usbPrinter->ScannerKey().Open().get()),
              kSuccess);
    handler->SetStiEventHandle(event.get());
    handler->EnableStiEventMonitoring();
    ASSERT_TRUE(scanner.WaitForDestinations(1, std::chrono::minutes(2)));
    // Subscribing ends with a first look at the event table, and only what comes after that is new.
    for (int waits = 0;
         waits < 12000 && (scanner.CountRequests("GET", "/EventMgmt/EventTable") == 0 || scanner.UsbClients() > 0);
         ++waits)
        Sleep(10);

    ASSERT_TRUE(scanner.PressScan({.shortcut = "SaveJPEG", .plex = "Duplex"}));
    ASSERT_EQ(WaitForSingleObject(event.get(), 120000), WAIT_OBJECT_0);
    GUID guid;
    handler->GetStiEventGuid(&guid);
    EXPECT_EQ(guid, kScanEventGuid);
    {
        CFrontEnd frontEnd = OpenFrontEnd();
        const auto properties = frontEnd.As<IHWProperty>();
        TUniqueResource<LPWSTR, ::CoTaskMemFree> shortcut;
        EXPECT_EQ(Invoke(*properties, &IHWProperty::GetHWPropString, frontEnd.Session(),
                         std::wstring(PROPSTR_AIO_FRONTPANEL_SHORTCUT).data(), shortcut.put()),
                  kSuccess);
        EXPECT_STREQ(shortcut.get(), L"SaveJPEG");
        for (std::wstring tag : {PROPVAL_AIO_FRONTPANEL_DUPLEX, PROP_AIO_FRONTPANEL_FLOW_STATE}) {
            DWORD value = 0;
            EXPECT_EQ(Invoke(*properties, &IHWProperty::GetHWPropValue, frontEnd.Session(), tag.data(), &value),
                      kSuccess);
            EXPECT_EQ(value, 1u) << tag;
        }
        ExpectAGoodScan(frontEnd);
    }
    handler->DisableStiEventMonitoring(FALSE);
    EXPECT_TRUE(scanner.Destinations().empty());
}

INSTANTIATE_TEST_SUITE_P(, FrontPanel, testing::Values(WalkupGeneration::First, WalkupGeneration::Second));
