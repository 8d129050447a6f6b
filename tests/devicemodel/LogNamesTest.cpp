/*
 * Checks under which function names the log lines appear when an operation is split into steps.
 * The test drives a failing event wait and a reading of the walk-up capabilities, then searches
 * the captured text for the outer operations' names and for the absence of the steps' names.
 */
#include "devicemodel/common/KosmEventsHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/scan/WalkupScanDataAdaptorHelper.h"
#include "tests/devicemodel/DocumentStack.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace XVDeviceModel;

class LogNames : public TestSupport::CDocumentStack {
protected:
    const TestSupport::CLogCapture log;
};

// The steps of a long poll and of reading the walk-up capabilities write their lines under those operations.
TEST_F(LogNames, AreThoseOfTheOperationsThatTheStepsArePartOf)
{
    RegisterKnownResource(*cache, ResourceType::kEventTable);
    RegisterKnownResource(*cache, ResourceType::kWalkupScanToCompCaps);
    // Handed out in order, so the wait has to run before the walk-up helper, whose reading is
    // meant to meet the 404.
    client->Script({{204}, {500}, {404}});

    CKosmEventsHelper events(cache.get(), client.get());
    std::wstring etag;
    KosmEvent event;
    EXPECT_EQ(events.WaitForEvent(60'000, 0, eEventCategory_ScanEvent, etag, L"/Mine", event, nullptr),
              E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION);
    // Constructing the helper already reads the capabilities and writes the line; nothing else is
    // called on it.
    const CWalkupScanDataAdaptorHelper walkup(cache.get(), kWalkupGenerationUnknown);

    const std::wstring text = log.Text();
    for (const wchar_t* shown :
         {L"(I1) XVDeviceModel::CKosmEventsHelper::WaitForEvent: Event table doesn't exist.",
          L"(##) XVDeviceModel::CKosmEventsHelper::WaitForEvent hr=E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION",
          L"(I1) XVDeviceModel::CWalkupScanDataAdaptorHelper::GetWalkupScanCaps Note: Device supports first "
          L"generation WalkupScan schema"})
        EXPECT_NE(text.find(shown), std::wstring::npos) << shown;
    // Searched without the namespace, so a step's name is found in whatever form a line carries
    // it.
    for (const wchar_t* step : {L"CKosmEventsHelper::Poll", L"CWalkupScanDataAdaptorHelper::ReadCaps"})
        EXPECT_EQ(text.find(step), std::wstring::npos) << step;
}

} // namespace
