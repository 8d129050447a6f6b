/*
 * Checks the text that CHRESULT2 and CLog2 write to the driver's log. A CHRESULT2 with a log
 * writes an entry line when it is constructed and an exit line when its scope ends, as far as the
 * log level allows, so the tests open inner scopes and read the log after them. The later tests
 * fill records by hand and print them with CLog2's Dump methods. Output is collected with
 * Written(), which hands over the text since its last call, so a test that reads twice expects
 * only the newer part.
 */
#include "driver/HResult2.h"
#include "tests/driver/TraceFixture.h"
#include "tests/support/FakeClock.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace TestSupport;

namespace {

class CallTrace : public CTraceTest {
protected:
    // Time stands still unless a test advances it, which gives the exit lines an exact Elapsed
    // figure. The call to Written() discards whatever was logged before the test begins.
    CallTrace()
    {
        clock.FreezeAt(1000);
        Written();
    }

    // Looks for the parts from left to right. Each search starts at the first character of the
    // part found last, not behind it, so parts may overlap and a repeated part matches the same
    // place again. The log is read once, which is why all parts of one output belong in a single
    // call. A missing part ends this helper, not the test.
    void ExpectWritten(std::initializer_list<std::string_view> partsInOrder)
    {
        const std::string text = Written();
        size_t at = 0;
        for (const std::string_view part : partsInOrder) {
            at = text.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << " is missing from\n" << text;
        }
    }

    CFakeClock clock;
    CLog2 log{kName};
};

using RecordDumps = CallTrace;

} // namespace

TEST_F(CallTrace, TheExitLineNamesTheResultAndTheErrorCode)
{
    // A session other than 0 appears in the exit line and has its code spelled out as VorelError;
    // session 0 gives the bare number as extended error. Code 22 has no name of its own.
    const struct {
        DWORD session;
        HRESULT result;
        DWORD code;
        std::string exit;
    } cases[] = {
        {0x5a, E_FAIL, 400, "SessionID=0x: 5aERROR: hr=0x80004005, VorelError=TERR_RESERVE_BUSY (400)"},
        {0x5a, S_OK, 0, "SessionID=0x: 5ahr=0x0, VorelError=none (0)"},
        {0x5a, S_FALSE, 22, "SessionID=0x: 5aERROR: hr=0x1, VorelError=error string not defined (22)"},
        {0x5a, HRESULT(0x80040222), 322,
         "SessionID=0x: 5aERROR: hr=0x80040222 (VOREL_E_SCONF_FIREWALL), VorelError=TERR_UNPLUGGED (TMA) (322)"},
        {0, HRESULT(0x80040222), 3, "ERROR: hr=0x80040222, extended error=(3)"},
    };
    for (auto [session, result, code, exit] : cases) {
        {
            // Has to end before Written() is called: the closing brace runs the destructor, which
            // writes the exit line with the result assigned last and the 35 ms that have passed
            // since construction.
            CHRESULT2 call(&log, L"Op", session, &code);
            clock.Advance(35);
            call = result;
        }
        EXPECT_EQ(Written(),
                  (session ? "+++Op: SessionID=0x5a\n---Op: " : "+++Op: \n---Op: ") + exit + ", Elapsed: 35ms\n");
    }
}

TEST_F(CallTrace, NestedCallsAreIndentedAndOneWithoutATraceIsNot)
{
    {
        const CHRESULT2 outer(&log, L"Outer");
        // Has no log, so it writes nothing and must not count as a level: Inner stands three
        // spaces in, not six.
        const CHRESULT2 silent(nullptr, L"Silent");
        const CHRESULT2 inner(&log, L"Inner");
        inner.TraceNamed(L"%s says %s", std::wstring(L"hello"));
    }
    EXPECT_EQ(Written(), "+++Outer: \n   +++Inner: \n      Inner says hello\n   ---Inner: hr=0x0, Elapsed: 0ms\n"
                         "---Outer: hr=0x0, Elapsed: 0ms\n");
}

TEST_F(CallTrace, IndentsNeitherBelowTheMarginNorBeyondAFixedDepth)
{
    {
        // LogExit() ends the call early, and the destructor still runs afterwards. Were the level
        // lowered twice, to -1, Inner below would stand at the margin instead of three spaces in.
        CHRESULT2 ended(&log, L"Ended");
        ended.LogExit();
    }
    {
        const CHRESULT2 outer(&log, L"Outer");
        const CHRESULT2 inner(&log, L"Inner");
    }
    ExpectWritten({"\n+++Outer: \n   +++Inner: \n   ---Inner", "\n---Outer"});

    // Forty open calls at three spaces each would indent by 120; the limit of 32 levels makes it
    // 96. The line break at the start of the search text makes the count exact. Held by pointer,
    // the calls stay open and in place while the vector grows.
    std::vector<std::unique_ptr<CHRESULT2>> calls;
    for (int call = 0; call < 40; ++call)
        calls.push_back(std::make_unique<CHRESULT2>(&log, L"Deep"));
    log.LogString(L"deepest");
    EXPECT_NE(Written().find("\n" + std::string(3 * 32, ' ') + "deepest\n"), std::string::npos);
}

TEST_F(CallTrace, AnErrorCodeAloneMakesTheExitLineAnError)
{
    // At this level entry lines are left out, and so is the exit line of the call with TERR_NONE,
    // although its result is S_FALSE too. What remains is one line for TERR_ADF_EMPTY, code 101.
    Set(L"LogLevel", TraceLevel::kError);
    CLog2 errors(kName);
    for (DWORD code : {TERR_NONE, TERR_ADF_EMPTY}) {
        CHRESULT2 call(&errors, L"Op", 0, &code);
        call = S_FALSE;
    }
    EXPECT_EQ(Written(), "---Op: ERROR: hr=0x1, extended error=(101), Elapsed: 0ms\n");
}

TEST_F(RecordDumps, ParametersListTheirOptionsInOrder)
{
    // Members not named here are zero and are printed as such, for example PageWidth = 0. The grey
    // channel 0x1F matches no known name and comes out as a hexadecimal number.
    SCANNER_PARAMETERS parameters{.dwLeft = 1,
                                  .dwTop = 2,
                                  .dwWidth = 3,
                                  .dwLength = 4,
                                  .dwScanMode = BW,
                                  .dwScanOptions = T_PREVIEW | T_NOISE_REMOVAL,
                                  .byBitsPerChannel = 1,
                                  .wXResolution = 300,
                                  .wYResolution = 600,
                                  .wGreyChannel = 0x1F,
                                  .wScanMethod = T_METHOD_ADF,
                                  .byNoiseRemovalLevel = 7};
    log.DumpScannerParameters(parameters);
    EXPECT_EQ(Written(),
              " << SCANNER PARAMETERS >>> \nPixelLeft = 1\nPixelTop = 2\nPixelWidth = 3\nPixelLength = 4\n"
              "PageWidth = 0\nPageHeight = 0\nScan Mode = BW\nScan Options = \n"
              "   T_PREVIEW   T_NOISE_REMOVAL (byNoizeRemovalLevel = 7)\n\nBits Per Channel = 1\n"
              "X Resolution = 300\nY Resolution = 600\nGrey Channel = unknown type: 0x1f\nScan Method = ADF\n"
              "Top Edge Feed (default)\n");

    // Sets all option bits, so that the options print their details. wGamma counts thousandths:
    // 2200 gives 2.2. The exclusion values are numbered in the order in which they are printed,
    // top, bottom, left, right, which differs from the order of the members.
    parameters = {.dwScanMode = ACD_COLOR,
                  .dwScanOptions = 0xFFFFFFFF,
                  .tonemap = {.wGamma = 2200},
                  .cSharpSmoothLevel = -5,
                  .byACDmapping = 7,
                  .byAutoXclusionTop = 1,
                  .byAutoXclusionLeft = 3,
                  .byAutoXclusionRight = 4,
                  .byAutoXclusionBottom = 2};
    log.DumpScannerParameters(parameters);
    ExpectWritten(
        {"ACD_COLOR (ACD sensitivity = 0, Mapping =  unknown mapping value 7)\n", "T_HW_ROTATE_UPRIGHT",
         "T_BW_THRESHOLD (", "      wGamma = 2.2\n", "(cSharpSmoothLevel = -5)\n", "Type = unknown type 0\n",
         "language =    T_BW_THRESHOLD_AUTO\n",
         "ON)\n      Top Edge Erase (1/10 in) = 0\n      Fill Color = undefined: 0\n",
         "   T_AUTO_EXCLUSION_AREAS\n      Top Exclusion (1/10 in) = 1\n      Bottom Exclusion (1/10 in) = 2\n"
         "      Left Exclusion (1/10 in) = 3\n      Right Exclusion (1/10 in) = 4\n"});
}

TEST_F(RecordDumps, TextsAndListsWithoutATerminatorEndWithTheirField)
{
    // With 0x41 in each byte, no zero ends a text or a list, and a dump that looked for one would
    // run on into the next member. The model number must stop after 16 characters and the colour
    // bits after 8 entries of 65. A WORD reads as 0x4141, which is 16705.
    SCANNER_CAPABILITIES caps;
    std::memset(&caps, 'A', sizeof(caps));
    caps.wGreyChannelsSupported = 0x13;
    log.DumpScannerCapabilities(caps);
    ExpectWritten({"ModelNumber = AAAAAAAAAAAAAAAA\n", "Pixel Order = Unknown Type: 16705\nPixel Packing = PLANAR\n",
                   "Grey Channels Supported = GREEN | RED | Grey CCD \n",
                   "Color Bits per pixel = 65, 65, 65, 65, 65, 65, 65, 65, \n",
                   "Maximum optical Grey CCD resolution = 16705\n"});
}

TEST_F(RecordDumps, EachFormOfTheFeederHasItsOwnItems)
{
    // A flag other than 0 counts as TRUE, as byHasADF = 2 shows. All three dumps are checked by
    // one ordered search, so the headings keep their items apart.
    log.DumpADFCapabilities({.byHasADF = 2, .wADFType = 1});
    log.DumpADF2Capabilities({.dwADFOptionsSupported = T_ADF_OVERSCAN, .dwOverscanYDelta = 9});
    log.DumpADF3Capabilities({.byHasHWDuplexToggle = 1,
                              .wHWDuplexToggleType = 3,
                              .dwADFOptionsSupported = T_ADF_DUPLEX | T_ADF_OVERSCAN,
                              .wMaxFeederCapacity = 50,
                              .dwOverscanYDelta = 9});
    ExpectWritten({" << ADF CAPABILITIES >>> \nHas ADF = TRUE\nModel Number = \nADF Type = Scroll Fed\n",
                   "\n\nGamma Table Size (obsolete) = 0\n", " << ADF2_CAPABILITIES >>> ", "length = FALSE\nADF Options",
                   "Entry = 0\nOverscan Y Delta (300 dpi)= 9\n", " << ADF3_CAPABILITIES >>> ",
                   "toggle type: T_STATE_CHANGEABLE | T_SW_CONTROL\n", "= T_ADF_DUPLEX | T_ADF_OVERSCAN (",
                   "Max Feeder Capacity = 50\nRotation = 0\nOverscan Y Delta (300 dpi):9\n"});
}

TEST_F(RecordDumps, CompressionResolutionsAndBufferInformation)
{
    // The types are bits: 5 is 1 for T_COMPRESS_NONE plus 4 for T_COMPRESS_JPEG.
    log.DumpCompressionCapabilities(
        {.dwTypesOfCompression = 5, .dwDefaultCompressionType = T_COMPRESS_PNG, .dwExcludeBWCompressionTypes = 4});
    // The counts decide how many entries are printed. The magnification counts hundredths, so 150
    // gives 1.5, and the last number of a continuous range is printed as TRUE.
    log.DumpResCCDCapabilities(9, {.wDiscreteResCount = 2,
                                   .wContinuousResCount = 1,
                                   .wDiscreteRes = {{75, 75, 1}, {300, 600, 2}},
                                   .wContinuousRes = {{1, 2, 3, 4, 5, 1}},
                                   .dwXMagCorrectDiscrete = 150});
    log.DumpBufferInfo({10, 20, 30});
    ExpectWritten({"= T_COMPRESS_NONE | T_COMPRESS_JPEG\nDefault Compression Type = <unknown type> \n",
                   "Resolution = None\n", "Color Scan = none\n", "B/W scan =  | T_COMPRESS_JPEG\n",
                   "<< Scan Method = unknown type: 0x >>9\n", "X Magnification % = 1.5\n",
                   "= [75,75,1], [300,600,2], \n", "= [1 - 2, 3 - 4, 5, TRUE], \n\n",
                   "Bytes Per Line = 30\nPixel Width = 10\nPixel Height = 20\n"});
}
