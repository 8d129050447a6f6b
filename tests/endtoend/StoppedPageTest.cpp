/*
 * Runs a table of failing pages over each link. CFaultTest expects the failure that the row names
 * and then a good scan.
 */
#include "tests/endtoend/FaultCase.h"

namespace {

using namespace Rig;
using namespace TestSupport;
using enum ScanSource;
using enum PageFormat;
using enum Framing;

// The call that reports a fault depends on the source: a jam on the back side already fails
// StartScan, since a back side is read whole at its start. A jam on the platen has an error code
// of its own.
const FaultCase kCases[] = {
    {"Jam", Fault::Jam, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_ADF_JAMMED},
    {"JamBackSide", Fault::Jam, Duplex, Jpeg, Chunked, 2, "StartScan", TERR_ADF_JAMMED},
    {"JamPlaten", Fault::Jam, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_CALIBRATION_FAILED},
    {"Mispick", Fault::Mispick, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_ADF_PICK_FAILED},
    {"PanelCancel", Fault::PanelCancel, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_CANCEL_PRESSED},
    {"PanelCancelJpeg", Fault::PanelCancel, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_CANCEL_PRESSED},
};

using StoppedPage = CFaultTest;
INSTANTIATE_TEST_SUITE_P(, StoppedPage, testing::Combine(EachLink(), testing::ValuesIn(kCases)), CFaultTest::NameOf);

TEST_P(StoppedPage, FailsAndSparesTheNextScan)
{
    ExpectTheFailureAndThenAGoodScan();
}

} // namespace
