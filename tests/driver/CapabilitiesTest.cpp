/*
 * Checks the records in which the driver core reports the scanner's abilities: flatbed, feeder,
 * resolutions and compression. SetUp opens and locks a session; a test then changes fields of the
 * fake device, calls an interface method and compares the record or the outcome. The flatbed and
 * compression records follow the device on each call, whereas the feeder's is kept for the session
 * once it has been read successfully. A test that changes the feeder must therefore do so before
 * the first read or reopen the session. Compression choices are refused until the compression
 * record has been read.
 */
#include "devicemodel/common/Results.h"
#include "tests/driver/CoreFixture.h"

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

class Capabilities : public CCoreTest {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can count on a
    // locked session.
    void SetUp() override { OpenAndLock(); }

    // Returns only the vertical resolutions, in the order reported. The list is read whatever the
    // outcome, so even a call that is refused has to set the count.
    std::vector<WORD> Resolutions(WORD scanMethod, Outcome expected)
    {
        RESCCD_CAPABILITIES caps;
        EXPECT_EQ(Call(&IResCCD::GetResCCDCapabilities, scanMethod, &caps), expected);
        std::vector<WORD> list;
        for (const RESCCD_DISCRETE_RES& entry : std::span(caps.wDiscreteRes, caps.wDiscreteResCount))
            list.push_back(entry.wYRes);
        return list;
    }
};

// Gives the raw bytes, gaps between members included, so that a comparison also finds bytes that
// the core left unwritten.
template <typename Record>
std::vector<BYTE> BytesOf(const Record& record)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(&record);
    return {bytes, bytes + sizeof(record)};
}

// What every form of the feeder's record says. Static, like the other expected records, so that its gaps are zero.
template <typename Record>
Record& ExpectedFeeder()
{
    // There is one such object for each record type. The model text has 15 characters and takes 16
    // bytes with its null.
    static Record record = {.byHasADF = 1,
                            .byModelNumber = "A model with a ",
                            .wOpticalResolution = 600,
                            .wMaximumXResolution = 600,
                            .wMaximumYResolution = 300,
                            .wMinimumResolution = 75,
                            .dwMaximumWidth = 2550,
                            .dwMinimumWidth = 300,
                            .dwMaximumHeight = 400,
                            .dwMinimumHeight = 300,
                            .dwScanModesSupported = 7,
                            .dwScanOptionsSupported = 0xA03,
                            .wGreyChannelsSupported = 24,
                            .byColorBitsPerChannel = {8},
                            .byGreyBitsPerChannel = {8},
                            .dwGammaEntriesPerChannel = 0x10000,
                            .dwGammaMaxEntryValue = 65535,
                            .dwGammaBytesPerEntry = 2};
    // Compiled in only for a record type that has the member; a form without it skips the block.
    // The object lives on between calls, and the assignments put the same values in again.
    if constexpr (requires { record.dwADFOptionsSupported; }) {
        record.byADFCanDetectEndOfPage = 1;
        record.dwADFOptionsSupported = T_ADF_DUPLEX | T_ADF_MULTIPAGE_FLOW;
        record.dwDuplexMaximumWidth = 2550;
        record.dwDuplexMaximumHeight = 400;
        record.dwDuplexMinimumWidth = record.dwDuplexMinimumHeight = 300;
    }
    if constexpr (requires { record.wMaxFeederCapacity; })
        record.wMaxFeederCapacity = 35;
    return record;
}

} // namespace

TEST_F(Capabilities, TheFlatbedsRecordIsFilledToTheLastByte)
{
    static const SCANNER_CAPABILITIES expected = {.byModelNumber = "A model with a ",
                                                  .wOpticalResolution = 1200,
                                                  .wMaximumXResolution = 1200,
                                                  .wMaximumYResolution = 1200,
                                                  .wMinimumResolution = 75,
                                                  .dwMaximumWidth = 2550,
                                                  .dwMinimumWidth = 10,
                                                  .dwMaximumHeight = 3507,
                                                  .dwMinimumHeight = 10,
                                                  .wRawPixelOrder = 1,
                                                  .wPixelPacking = 1,
                                                  .dwScanModesSupported = 7,
                                                  .dwScanOptionsSupported = 0x4A02,
                                                  .wGreyChannelsSupported = 24,
                                                  .byColorBitsPerChannel = {8},
                                                  .byGreyBitsPerChannel = {8},
                                                  .dwGammaEntriesPerChannel = 0x10000,
                                                  .dwGammaMaxEntryValue = 65535,
                                                  .dwGammaBytesPerEntry = 2,
                                                  .byCanSharpen = 1};
    SCANNER_CAPABILITIES caps;
    // Each byte starts as 0xCD, so one that the call leaves alone cannot pass for an expected
    // zero.
    std::memset(&caps, 0xCD, sizeof(caps));
    EXPECT_EQ(Call(&IScanner::GetScannerCapabilities, &caps), kSuccess);
    EXPECT_EQ(BytesOf(caps), BytesOf(expected));

    // Tries 300 neighbouring widths, 2400 to 2699, because a conversion on the way could lose a
    // unit at some of them and not at others. The new width also has to show at once, within the
    // same session.
    for (DWORD units = 2400; units < 2700; ++units) {
        device.platen.maxWidth = units;
        ASSERT_EQ(Get(&IScanner::GetScannerCapabilities).dwMaximumWidth, units);
    }
    // The device's own error has to reach the caller unchanged.
    device.capabilitiesResult = E_ACCESSDENIED;
    EXPECT_EQ(Call(&IScanner::GetScannerCapabilities, &caps), Outcome{E_ACCESSDENIED});
}

TEST_F(Capabilities, TheFeederIsAskedOnceForAllThreeForms)
{
    // This first read may ask the device. The counter is cleared after it and has to stay at 0
    // while the other two forms are supplied from what is already known.
    EXPECT_EQ(BytesOf(Get(&IADF::GetADFCapabilities)), BytesOf(ExpectedFeeder<ADF_CAPABILITIES>()));
    device.sourceSelections = 0;
    EXPECT_EQ(BytesOf(Get(&IADF2::GetADF2Capabilities)), BytesOf(ExpectedFeeder<ADF2_CAPABILITIES>()));
    EXPECT_EQ(BytesOf(Get(&IADF3::GetADF3Capabilities)), BytesOf(ExpectedFeeder<ADF3_CAPABILITIES>()));
    EXPECT_EQ(device.sourceSelections, 0u);
}

TEST_F(Capabilities, WithoutAFeederTheRecordsAreEmpty)
{
    device.hasFeeder = false;
    // A vector made from a size alone holds that many zeros. Get() expects success and hands in a
    // record full of 0xCD, so the core has to write the zeros itself.
    EXPECT_EQ(BytesOf(Get(&IADF::GetADFCapabilities)), std::vector<BYTE>(sizeof(ADF_CAPABILITIES)));
    EXPECT_EQ(BytesOf(Get(&IADF3::GetADF3Capabilities)), std::vector<BYTE>(sizeof(ADF3_CAPABILITIES)));
    EXPECT_EQ(Get(&IADF2::ADF2PaperFeed), 100u);
}

TEST_F(Capabilities, TheFeederIsAskedAgainAfterAFailureAndAfterAReopen)
{
    // While the device fails, the call still succeeds and reports no feeder. That answer must not
    // be kept: once the device works again, the next read has to find the feeder.
    device.capabilitiesResult = E_FAIL;
    EXPECT_FALSE(Get(&IADF::GetADFCapabilities).byHasADF);
    // Accepted although the feeder is still unknown, and remembered: the page started below is
    // sent with Duplex 0 and SinglePage 1.
    EXPECT_EQ(Call(&IADF2::SetADFOptions, T_ADF_SINGLEPAGE_FLOW), kSuccess);
    device.capabilitiesResult = S_OK;
    EXPECT_TRUE(Get(&IADF::GetADFCapabilities).byHasADF);
    Set(Parameters(COLOR, 10, 10, T_METHOD_ADF));
    EXPECT_EQ(SettingsSent()["Duplex"], 0u);
    EXPECT_EQ(device.settings["SinglePage"], 1u);

    // The option does not outlive its session, so the same parameters give Duplex 1 after the
    // reopening.
    Call(&IScanner::CloseScannerSession);
    OpenAndLock();
    EXPECT_TRUE(Get(&IADF::GetADFCapabilities).byHasADF);
    Set(Parameters(COLOR, 10, 10, T_METHOD_ADF));
    EXPECT_EQ(SettingsSent()["Duplex"], 1u);
}

TEST_F(Capabilities, TheDevicesResolutionsAreCutAtThirty)
{
    // The horizontal value stays at 100 while the vertical one counts up, so each entry carries
    // its own position. A last value of 30 shows that the surplus is dropped from the end.
    for (DWORD y = 1; y <= 35; ++y)
        device.resolutions.push_back({100, y, 1});
    const std::vector<WORD> list = Resolutions(T_METHOD_ADF, kSuccess);
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.back(), 30);
}

TEST_F(Capabilities, ADeviceThatListsNoResolutionsGetsTheFixedOnes)
{
    using List = std::vector<WORD>;
    const Outcome notSupplied{E_SM_INFORMATIONNOTSUPPLIED};
    // The fixed steps are 75, 100, 200, 300, 600, 1200, 2400 and 4800, up to the flatbed's
    // maximum. A maximum between two steps ends the list itself, as 1000 does after 600; one
    // beyond the last step adds nothing, so 9600 still ends at 4800.
    for (const auto& [highest, list] : {std::pair{1200, List{75, 100, 200, 300, 600, 1200}},
                                        {1000, List{75, 100, 200, 300, 600, 1000}},
                                        {9600, List{75, 100, 200, 300, 600, 1200, 2400, 4800}}}) {
        device.platen.maxXRes = highest;
        // Reads the records again, so that the new maximum is known before the list is asked for.
        ReadCapabilities();
        EXPECT_EQ(Resolutions(T_METHOD_FLATBED, notSupplied), list);
    }
    // The loop changed the flatbed only; the feeder's own maximum of 600 ends its list. The
    // outcome says that the information was not supplied, although the fixed list is there to use.
    EXPECT_EQ(Resolutions(T_METHOD_ADF, notSupplied), (List{75, 100, 200, 300, 600}));
    for (const WORD transparency : {T_METHOD_XPA_POSITIVE, T_METHOD_XPA_NEGATIVE})
        EXPECT_EQ(Resolutions(transparency, notSupplied), List{300}) << transparency;
    // A scan method that is not known is refused and has to leave an empty list.
    EXPECT_EQ(Resolutions(4, Failure(TERR_INVALID_PARAMETER)), List{});
}

TEST_F(Capabilities, OnlyTheCompressionThatWasReportedIsAccepted)
{
    const Outcome refused = Failure(TERR_INVALID_PARAMETER);
    // Nothing has been reported in this session yet, so even T_COMPRESS_NONE is refused.
    EXPECT_EQ(Call(&ICompression::SetCompressionType, T_COMPRESS_NONE), refused);

    static const COMPRESSION_CAPABILITIES expected = {.dwTypesOfCompression = 5,
                                                      .dwDefaultCompressionType = 1,
                                                      .dwCompressionLongevity = 1,
                                                      .dwCompressionOptions = 1,
                                                      .dwExcludeBWCompressionTypes = 4};
    EXPECT_EQ(BytesOf(Get(&ICompression::GetCompressionCapabilities)), BytesOf(expected));
    COMPRESSION_CAPABILITIES caps;
    // A failed read takes nothing back: the loop below still accepts what the earlier read
    // reported.
    device.capabilitiesResult = E_ACCESSDENIED;
    EXPECT_EQ(Call(&ICompression::GetCompressionCapabilities, &caps),
              (Outcome{E_ACCESSDENIED, TERR_INVALID_PARAMETER}));

    // The reported types are the bits of 5, and a choice must be exactly one of them: 1 and 4
    // pass, 5 itself does not. Longevity and option accept 1 alone, the option with 0 as its
    // second argument.
    for (DWORD choice = 0; choice <= 8; ++choice) {
        SCOPED_TRACE(choice);
        EXPECT_EQ(Call(&ICompression::SetCompressionType, choice), choice == 1 || choice == 4 ? kSuccess : refused);
        EXPECT_EQ(Call(&ICompression::SetCompressionLongevity, choice), choice == 1 ? kSuccess : refused);
        EXPECT_EQ(Call(&ICompression::SetCompressionOption, choice, 0), choice == 1 ? kSuccess : refused);
        EXPECT_EQ(Call(&ICompression::SetCompressionOption, 1, choice), choice == 0 ? kSuccess : refused);
    }
}

// Any one kind of image that the device can send as JPEG makes it a choice, barred for the others.
TEST_F(Capabilities, JpegIsOfferedWhenAnyKindHasIt)
{
    // 4 is the JPEG bit. With grey alone, 1 + 4 = 5 is offered, while colour and black-and-white
    // each exclude 4. In the first row JPEG is not offered at all, so nothing needs excluding.
    const struct {
        std::set<EColorType> types;
        DWORD offered, color, grey, bw;
    } cases[] = {{{}, 1, 0, 0, 0},
                 {{eColorType_Color8}, 5, 0, 4, 4},
                 {{eColorType_Gray8}, 5, 4, 0, 4},
                 {{eColorType_K1}, 5, 4, 4, 0}};
    for (const auto& [types, offered, color, grey, bw] : cases) {
        // Folds the row into one number that tells the cases apart in a failure message: 1, 53, 45
        // and 29.
        SCOPED_TRACE(offered + color * 2 + grey * 4 + bw * 8);
        device.jpegTypes = types;
        const COMPRESSION_CAPABILITIES caps = Get(&ICompression::GetCompressionCapabilities);
        EXPECT_EQ(caps.dwTypesOfCompression, offered);
        EXPECT_EQ((std::array{caps.dwExcludeColorCompressionTypes, caps.dwExcludeGreyscaleCompressionTypes,
                              caps.dwExcludeBWCompressionTypes}),
                  (std::array{color, grey, bw}));
    }
}

// The optical resolution is the smaller of the two, compared as signed numbers, and never above the horizontal one.
TEST_F(Capabilities, TheOpticalResolutionIsNeverAboveTheHorizontalOne)
{
    // As an unsigned DWORD this is 2147483648, far above the horizontal 1200. Both figures have to
    // come out as 1200; cut to a WORD, the value would leave 0.
    device.platen.maxYRes = 0x80000000;
    const SCANNER_CAPABILITIES caps = Get(&IScanner::GetScannerCapabilities);
    EXPECT_EQ(caps.wOpticalResolution, 1200);
    EXPECT_EQ(caps.wMaximumYResolution, 1200);
}

// A device whose vertical maximum lies below its horizontal one, or above it: the flatbed's optical resolution is the
// smaller of the two, the feeder's is its horizontal one.
TEST_F(Capabilities, TheOpticalResolutionIsTheFlatbedsSmallerMaximumAndTheFeedersHorizontalOne)
{
    // The flatbed's vertical maximum is lowered to its optical resolution as well, whereas the
    // feeder's passes through: 600 x 1200 gives 600 for the one and 1200 for the other.
    struct Case {
        DWORD x, y;
        WORD optical, maximumY; // of the flatbed
        WORD feederOptical, feederMaximumY;
    };
    const Case cases[] = {
        {1200, 600, 600, 600, 1200, 600},
        {600, 1200, 600, 600, 600, 1200},
        {300, 1200, 300, 300, 300, 1200},
        {2400, 300, 300, 300, 2400, 300},
    };
    for (const auto& [x, y, optical, maximumY, feederOptical, feederMaximumY] : cases) {
        SCOPED_TRACE(testing::Message() << x << " x " << y);
        // The feeder's record lasts as long as the session, so each change needs a new one. SetUp
        // has already opened the first, which is why closing comes before opening.
        Call(&IScanner::CloseScannerSession);
        device.platen.maxXRes = device.feeder.maxXRes = x;
        device.platen.maxYRes = device.feeder.maxYRes = y;
        OpenAndLock();

        const SCANNER_CAPABILITIES platen = Get(&IScanner::GetScannerCapabilities);
        EXPECT_EQ((std::array{platen.wOpticalResolution, platen.wMaximumXResolution, platen.wMaximumYResolution}),
                  (std::array{optical, static_cast<WORD>(x), maximumY}));
        const ADF3_CAPABILITIES feeder = Get(&IADF3::GetADF3Capabilities);
        EXPECT_EQ((std::array{feeder.wOpticalResolution, feeder.wMaximumXResolution, feeder.wMaximumYResolution}),
                  (std::array{feederOptical, static_cast<WORD>(x), feederMaximumY}));
    }
}

TEST_F(Capabilities, AnEmptyFeederIsAnAnswerAndOtherTroubleAFailure)
{
    // An empty feeder is a successful call that carries a code; the other states fail.
    // E_SCAN_CANCELLED has no code of its own here and becomes TERR_UNKNOWN.
    const std::pair<HRESULT, Outcome> cases[] = {{S_OK, kSuccess},
                                                 {E_SCAN_ADF_EMPTY, {S_OK, TERR_ADF_EMPTY}},
                                                 {E_SCAN_ADF_JAM, Failure(TERR_ADF_JAMMED)},
                                                 {E_SCAN_ADF_PICK_FAILURE, Failure(TERR_ADF_PICK_FAILED)},
                                                 {E_SCAN_BUSY, Failure(TERR_RESERVE_BUSY)},
                                                 {E_SCAN_ADF_COVER_OPEN, Failure(TERR_ADF_HATCH_OPEN)},
                                                 {E_SCAN_CANCELLED, Failure(TERR_UNKNOWN)}};
    for (const auto& [state, expected] : cases) {
        device.feederResult = state;
        // Starts at neither 0 nor 1, so the core has to write the answer in each case, failures
        // included: 1 for S_OK, otherwise 0.
        BYTE ready = 7;
        EXPECT_EQ(Call(&IADF::ADFIsReady, &ready), expected);
        EXPECT_EQ(ready, state == S_OK);
        EXPECT_EQ(device.jobs, 0);
    }
}
