/*
 * Checks how the driver judges scan parameters and what it makes of them on the way to the device.
 * Tests start with an open, locked scanner and pass parameters through Set, whose outcome tells
 * whether they were accepted. Where the device's side matters, SettingsSent gives the settings of
 * the job as a map by name, or the fake device's history shows whether a page was started. Order
 * counts: capabilities read earlier in a session decide which depths, content types and formats a
 * later Set or scan may use.
 */
#include "tests/driver/CoreFixture.h"

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

class ScanParameters : public CCoreTest {
protected:
    // Leaves the capabilities unread, unlike the fixture of the scanning tests, because several
    // tests here check what is accepted before and after they are read.
    void SetUp() override { OpenAndLock(); }
};

constexpr Outcome kRefused = Failure(TERR_INVALID_PARAMETER);

} // namespace

TEST_F(ScanParameters, BufferInformationFollowsModeDepthAndUnits)
{
    // At 600 x 150 dpi, an area without T_PIXELCOORDINATES counts in 1/300 inch: width 2550 gives
    // 5100 pixels, length 3300 gives 1650 lines, and three bytes a pixel make 15300. Fractions of
    // a line are dropped (length 3 is 1.5 lines, so 1), while bits are rounded up to whole bytes
    // (1001 bits take 126). The limits are those of 32 bits: 0x0AAAAAAA pixels of 24 bits still
    // fit and one more does not, just as width times 600 and length times 150 must fit before the
    // division by 300.
    const struct {
        DWORD mode;
        BYTE depth;
        DWORD options, width, length;
        std::array<DWORD, 3> shape; // all 0 when refused
    } cases[] = {
        {COLOR, 8, 0, 2550, 3300, {5100, 1650, 15300}},
        {COLOR, 16, 0, 10, 3, {20, 1, 120}},
        {GREYSCALE, 16, T_PIXELCOORDINATES, 7, 9, {7, 9, 14}},
        {BW, 1, T_PIXELCOORDINATES, 1001, 1, {1001, 1, 126}},
        {BW, 1, T_PIXELCOORDINATES, MAXDWORD, MAXDWORD, {MAXDWORD, MAXDWORD, 0x20000000}},
        {COLOR, 1, 0, 10, 10},
        {GREYSCALE, 4, 0, 10, 10},
        {BW, 8, 0, 10, 10},
        {COLOR | BW, 8, 0, 10, 10},
        {ACD_COLOR, 8, 0, 10, 10},
        {COLOR, 8, T_PIXELCOORDINATES, 0x0AAAAAAA, 10, {0x0AAAAAAA, 10, 0x1FFFFFFE}},
        {COLOR, 8, T_PIXELCOORDINATES, 0x0AAAAAAB, 10},
        {BW, 1, 0, MAXDWORD / 600, 10, {14316556, 5, 1789570}},
        {BW, 1, 0, MAXDWORD / 600 + 1, 10},
        {BW, 1, 0, 10, MAXDWORD / 150, {20, 14316557, 3}},
        {BW, 1, 0, 10, MAXDWORD / 150 + 1},
    };
    for (const auto& [mode, depth, options, width, length, shape] : cases) {
        // The cast makes the depth print as a number, since a BYTE would be written as a
        // character.
        SCOPED_TRACE(testing::Message() << mode << " " << int(depth) << " " << width << " " << length);
        SCANNER_PARAMETERS parameters{.dwWidth = width,
                                      .dwLength = length,
                                      .dwScanMode = mode,
                                      .dwScanOptions = options,
                                      .byBitsPerChannel = depth,
                                      .wXResolution = 600,
                                      .wYResolution = 150,
                                      .wScanMethod = 9};
        // The marker in the reserved field must survive the call, and the zeroed sizes must still
        // be zero after a refusal.
        BUFFER_INFO info{.dwReserved = {7}};
        // A pixel width of 0 marks a refused case, so an accepted case must have a width of at
        // least one pixel.
        const Outcome expected = shape[0] ? kSuccess : kRefused;
        EXPECT_EQ(Call(&IScanner::GetBufferInfo, &parameters, &info), expected);
        EXPECT_EQ((std::array{info.dwPixelWidth, info.dwPixelHeight, info.dwBytesPerLine}), shape);
        EXPECT_EQ(info.dwReserved[0], 7u);
        // Without a buffer to fill, the parameters are still judged, with the same outcome.
        EXPECT_EQ(Call(&IScanner::GetBufferInfo, &parameters, nullptr), expected);
        EXPECT_EQ(Set(parameters), expected);
    }
}

TEST_F(ScanParameters, ADepthMustHaveBeenReportedForItsSource)
{
    // The two 8s are width and length, not a depth. Black and white needs no capabilities to have
    // been read; colour does.
    EXPECT_EQ(Set(Parameters(BW, 8, 8)), kSuccess);
    EXPECT_EQ(Set(Parameters(COLOR, 8, 8)), kRefused);
    Get(&IScanner::GetScannerCapabilities);
    EXPECT_EQ(Set(Parameters(COLOR, 8, 8)), kSuccess);
    // What was reported for the flatbed does not count for the feeder, which has its own
    // capabilities to read.
    EXPECT_EQ(Set(Parameters(GREYSCALE, 8, 8, T_METHOD_ADF)), kRefused);
    Get(&IADF2::GetADF2Capabilities);
    EXPECT_EQ(Set(Parameters(GREYSCALE, 8, 8, T_METHOD_ADF)), kSuccess);

    SCANNER_PARAMETERS deep = Parameters(COLOR, 8, 8);
    deep.byBitsPerChannel = 16;
    EXPECT_EQ(Set(deep), kRefused);
    // Reading both capabilities opens neither of these two methods.
    EXPECT_EQ(Set(Parameters(COLOR, 8, 8, T_METHOD_XPA_POSITIVE)), kRefused);
    EXPECT_EQ(Set(Parameters(COLOR, 8, 8, T_METHOD_XPA_NEGATIVE)), kRefused);
}

// A device with one of the two depths: each mode is held to its own.
TEST_F(ScanParameters, EachModeIsHeldToTheDepthOfItsOwnKind)
{
    for (const auto& [offered, mode, other] :
         {std::tuple{eColorType_Color8, COLOR, GREYSCALE}, {eColorType_Gray8, GREYSCALE, COLOR}}) {
        SCOPED_TRACE(mode);
        device.colorTypes = {offered};
        // Each pass changes what the device offers, so it takes a new session and reads both
        // capabilities again before any depth is tried.
        Call(&IScanner::CloseScannerSession);
        OpenAndLock();
        Get(&IScanner::GetScannerCapabilities);
        Get(&IADF2::GetADF2Capabilities);
        for (const WORD method : {T_METHOD_FLATBED, T_METHOD_ADF}) {
            EXPECT_EQ(Set(Parameters(mode, 8, 8, method)), kSuccess) << method;
            EXPECT_EQ(Set(Parameters(other, 8, 8, method)), kRefused) << method;
        }
    }
}

TEST_F(ScanParameters, ReachTheJob)
{
    ReadCapabilities();
    // Threshold and tone map are filled in from the start but have no option set, so the first two
    // jobs must show the defaults instead of 99, 255 and 64.
    SCANNER_PARAMETERS parameters{.dwLeft = 1,
                                  .dwTop = 2,
                                  .dwWidth = 30,
                                  .dwLength = 40,
                                  .dwScanMode = COLOR,
                                  .byBitsPerChannel = 8,
                                  .wXResolution = 100,
                                  .wYResolution = 200,
                                  .dwBWThreshold = 99,
                                  .tonemap = {.byBrightness = 255, .byContrast = 64}};
    std::map<std::string, DWORD> expected = {{"XStart", 1},
                                             {"YStart", 2},
                                             {"Width", 30},
                                             {"Height", 40},
                                             {"XResolution", 100},
                                             {"YResolution", 200},
                                             {"InputSourceType", 1},
                                             {"Format", 1},
                                             {"CompressionQFactor", 0},
                                             {"ColorSpace", 3},
                                             {"BitDepth", 2},
                                             {"GrayRendering", 1},
                                             {"ToneMapGamma", 1000},
                                             {"ToneMapBrightness", 1000},
                                             {"ToneMapContrast", 1000},
                                             {"ToneMapHighlite", 179},
                                             {"ToneMapShadow", 25},
                                             {"ToneMapThreshold", 0},
                                             {"SharpeningLevel", 128},
                                             {"NoiseRemoval", 0},
                                             {"ContentType", 1}};
    // Changes add up: each call alters the expectation left by the one before. The whole map is
    // compared, so a setting that is missing, extra or changed unannounced fails too.
    const auto expectChanges = [&](const std::map<std::string, DWORD>& changes) {
        for (const auto& [name, value] : changes)
            expected[name] = value;
        ASSERT_EQ(Set(parameters), kSuccess);
        EXPECT_EQ(SettingsSent(), expected);
    };
    expectChanges({});

    parameters.dwScanMode = BW;
    parameters.byBitsPerChannel = 1;
    parameters.wScanMethod = T_METHOD_ADF;
    // Until SetADFOptions is called, the feeder job is duplex, and its Height is 400 in place of
    // the 40 asked for.
    expectChanges({{"ColorSpace", 1},
                   {"BitDepth", 1},
                   {"ToneMapThreshold", 128},
                   {"InputSourceType", 2},
                   {"ContentType", 2},
                   {"Height", 400},
                   {"Duplex", 1},
                   {"SinglePage", 0}});

    parameters.dwScanOptions = T_BW_THRESHOLD | T_TONEMAP_PARAMETERS;
    parameters.byContentType = T_CONTENT_PHOTO;
    Call(&IADF2::SetADFOptions, T_ADF_SINGLEPAGE_FLOW | T_ADF_MULTIPAGE_FLOW);
    // The options now let the caller's values through, on a scale where 128 becomes 1000: 255 *
    // 1000 / 128 is 1992, rounded down, and 64 gives 500. Without duplex the Height is the
    // caller's 40 again.
    expectChanges({{"ToneMapThreshold", 99},
                   {"ToneMapBrightness", 1992},
                   {"ToneMapContrast", 500},
                   {"ContentType", 1},
                   {"Height", 40},
                   {"Duplex", 0}});
}

// Until the capabilities have offered a choice of content, the source's own holds.
TEST_F(ScanParameters, AContentTypeCountsOnceTheCapabilitiesOfferIt)
{
    // Black and white, because it is accepted before any capabilities have been read.
    SCANNER_PARAMETERS parameters = Parameters(BW, 8, 8);
    parameters.byContentType = T_CONTENT_DOCUMENT;
    ASSERT_EQ(Set(parameters), kSuccess);
    EXPECT_EQ(SettingsSent()["ContentType"], eContentType_Photo);
    ReadCapabilities();
    ASSERT_EQ(Set(parameters), kSuccess);
    EXPECT_EQ(SettingsSent()["ContentType"], eContentType_Document);
}

TEST_F(ScanParameters, JpegIsAskedForOnlyWhereTheDeviceHasIt)
{
    device.jpegTypes = {eColorType_Gray8, eColorType_K1};
    ReadCapabilities();
    ASSERT_EQ(Call(&ICompression::SetCompressionType, T_COMPRESS_JPEG), kSuccess);
    // Asking for JPEG succeeds once, but the format is chosen for each scan: colour is not among
    // the JPEG types, and black and white stays raw although K1 is.
    for (const auto& [mode, format] : {std::pair{COLOR, eFormat_Raw}, {GREYSCALE, eFormat_Jpeg}, {BW, eFormat_Raw}}) {
        Set(Parameters(mode, 8, 8));
        EXPECT_EQ(SettingsSent()["Format"], format) << mode;
    }
}

// The device scans in 1/300 inch, and the area must give it exactly the pixels that GetBufferInfo has promised.
TEST_F(ScanParameters, AnAreaInPixelsReachesTheJobInUnitsThatGiveThosePixels)
{
    // Pixels become units by 300 / dpi, rounded up: at 200 dpi, 5 pixels are 7.5 units, sent as 8,
    // which give 5.33 and so 5 pixels again. At 600 dpi, 3 pixels are 1.5 units, and 2 units would
    // give 4 pixels, so the area cannot be given. In the last case, 0x40000000 lines times 4 no
    // longer fit 32 bits.
    const struct {
        WORD xResolution, yResolution;
        std::array<DWORD, 4> pixels; // left, top, width, length
        std::array<DWORD, 4> units;  // all 0 when the area cannot be given
    } cases[] = {
        {300, 300, {1, 2, 30, 40}, {1, 2, 30, 40}},
        {600, 600, {10, 20, 300, 400}, {5, 10, 150, 200}},
        {600, 150, {2, 3, 4, 5}, {1, 6, 2, 10}},
        {200, 200, {1, 3, 5, 7}, {2, 5, 8, 11}},
        {75, 1200, {1, 4, 2, 8}, {4, 1, 8, 2}},
        {600, 600, {1, 0, 2, 2}, {}},
        {600, 600, {0, 0, 3, 2}, {}},
        {1200, 1200, {0, 0, 4, 6}, {}},
        {75, 75, {0, 0, 1, 0x40000000}, {}},
    };
    ReadCapabilities();
    for (const auto& [xResolution, yResolution, pixels, units] : cases) {
        SCOPED_TRACE(testing::Message() << xResolution << " x " << yResolution << " dpi, " << pixels[0] << " "
                                        << pixels[1] << " " << pixels[2] << " " << pixels[3]);
        SCANNER_PARAMETERS parameters = Parameters(GREYSCALE, pixels[2], pixels[3]);
        parameters.dwLeft = pixels[0];
        parameters.dwTop = pixels[1];
        parameters.dwScanOptions = T_PIXELCOORDINATES;
        parameters.wXResolution = xResolution;
        parameters.wYResolution = yResolution;
        BUFFER_INFO info{};
        // GetBufferInfo and Set accept even the areas that cannot be given; the refusal comes from
        // StartScan.
        ASSERT_EQ(Call(&IScanner::GetBufferInfo, &parameters, &info), kSuccess);
        EXPECT_EQ((std::array{info.dwPixelWidth, info.dwPixelHeight}), (std::array{pixels[2], pixels[3]}));
        ASSERT_EQ(Set(parameters), kSuccess);

        if (units[2] == 0) {
            // Empties the history, so that what is taken after StartScan holds only what that call
            // did.
            device.TakeHistory();
            EXPECT_EQ(Call(&IScanner::StartScan), kRefused);
            EXPECT_EQ(device.TakeHistory(), "") << "a page was started";
            continue;
        }
        std::map<std::string, DWORD> sent = SettingsSent();
        // A setting that was not sent reads as 0 here, which still fails because the units of the
        // good cases are all above 0.
        EXPECT_EQ((std::array{sent["XStart"], sent["YStart"], sent["Width"], sent["Height"]}), units);
    }
}
