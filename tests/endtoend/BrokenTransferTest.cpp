/*
 * Each row of a table of transfer faults is run over each link from EachLink(), and the shared
 * fixture CFaultTest checks both the failure and a good scan afterwards. A row names the fault,
 * how the page is sent, the driver call expected to fail and its error code.
 */
#include "tests/endtoend/FaultCase.h"

namespace {

using namespace Rig;
using namespace TestSupport;
using enum ScanSource;
using enum PageFormat;
using enum Framing;

const FaultCase kCases[] = {
    {"Cut", Fault::Cut, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"CutChunks", Fault::Cut, Feeder, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"CutJpeg", Fault::Cut, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"CutBackSide", Fault::Cut, Duplex, Jpeg, Chunked, 2, "StartScan", TERR_UNKNOWN},
    {"ErrorStatus", Fault::ErrorStatus, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"ErrorStatusJpeg", Fault::ErrorStatus, Feeder, Jpeg, FixedLength, 2, "ReadScanEx", TERR_UNKNOWN},
    {"Garbled", Fault::Garbled, Platen, Raw, FixedLength, 1, "GetScannerCapabilities", TERR_NONE},
    {"Unplug", Fault::Unplug, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"UnplugJpeg", Fault::Unplug, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
};

using BrokenTransfer = CFaultTest;
// The suite name comes from the alias, since googletest builds it from the token in the macro.
INSTANTIATE_TEST_SUITE_P(, BrokenTransfer, testing::Combine(EachLink(), testing::ValuesIn(kCases)), CFaultTest::NameOf);

TEST_P(BrokenTransfer, FailsAndSparesTheNextScan)
{
    ExpectTheFailureAndThenAGoodScan();
}

} // namespace
