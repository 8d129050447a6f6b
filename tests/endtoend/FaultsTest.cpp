#include "tests/endtoend/EndToEnd.h"

namespace {

using namespace Rig;
using namespace TestSupport;

struct FaultCase {
    const char* name;
    Fault fault;
    ScanSource source;
    PageFormat format;
    Framing framing;
    unsigned page; // that it strikes
    const char* call;
    DWORD error;
};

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
    {"Jam", Fault::Jam, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_ADF_JAMMED},
    {"JamBackSide", Fault::Jam, Duplex, Jpeg, Chunked, 2, "StartScan", TERR_ADF_JAMMED},
    {"JamPlaten", Fault::Jam, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_CALIBRATION_FAILED},
    {"Mispick", Fault::Mispick, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_ADF_PICK_FAILED},
    {"PanelCancel", Fault::PanelCancel, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_CANCEL_PRESSED},
    {"PanelCancelJpeg", Fault::PanelCancel, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_CANCEL_PRESSED},
    {"Unplug", Fault::Unplug, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"UnplugJpeg", Fault::Unplug, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
};

class Faults : public testing::WithParamInterface<std::tuple<Link, FaultCase>>, public CEndToEndTest {
protected:
    Faults() : CEndToEndTest({std::get<Link>(GetParam()), {.framing = Case().framing, .preparingReads = 0}}) {}

    static const FaultCase& Case() { return std::get<FaultCase>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, Faults, testing::Combine(EachLink(), testing::ValuesIn(kCases)), [](const auto& test) {
    return std::get<FaultCase>(test.param).name + testing::PrintToString(std::get<Link>(test.param));
});

TEST_P(Faults, FailTheirPageAndSpareTheNextScan)
{
    const Page page =
        Case().format == Raw ? NoisePage(ColorMode::Color, 96, 160) : PatternJpeg(ColorMode::Color, 96, 160);
    Load(Case().source, {page, page, page, page});
    scanner.Inject(Case().fault, {.page = Case().page});

    CFrontEnd frontEnd = OpenFrontEnd();
    unsigned goodPages = 0;
    try {
        frontEnd.Scan(RequestFor(page, Case().source), {nullptr, [&](const Page&) { ++goodPages; }});
        ADD_FAILURE() << "the scan was reported as good";
    } catch (const CDriverFailure& failure) {
        EXPECT_EQ(failure.call, Case().call);
        EXPECT_EQ(failure.error, Case().error);
    }
    EXPECT_EQ(goodPages, Case().page - 1);
    EXPECT_NE(scanner.JobState(), "Processing");

    scanner.LiftFault();
    ExpectAGoodScan(frontEnd, Case().source);
}

} // namespace
