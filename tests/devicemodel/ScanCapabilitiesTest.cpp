/*
 * Checks what the capabilities interface answers for a sound, an altered and a garbled
 * capabilities document from the simulated scanner. Most tests rewrite parts of that document,
 * take an object from the bench and select an input source, since figures such as the maximum
 * width belong to a source and are refused before one is chosen. The document is fetched once and
 * then kept, so a later rewrite shows only after PurgeXmlFileCache.
 */
#include "tests/devicemodel/ScannerBench.h"

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

using NumberGetter = HRESULT (IScanCapabilities::*)(DWORD&);

// A getter that fails is reported here and the test goes on, with 0 as the value if the getter
// wrote none. Where 0 is also the expected answer, as for GetDerivative, only this check of the
// result tells an answer from a failure.
DWORD Number(IScanCapabilities& caps, NumberGetter getter)
{
    DWORD value = 0;
    EXPECT_EQ((caps.*getter)(value), S_OK);
    return value;
}

// Gives an element another text wherever it occurs.
Rewrite Value(const std::string& element, const std::string& text)
{
    // The pattern takes the opening tag and the text up to the next '<', so the closing tag stays:
    // with "9", <MinHeight>8</MinHeight> becomes <MinHeight>9</MinHeight>.
    return {kCapsPath, '<' + element + ">[^<]*", '<' + element + '>' + text};
}

} // namespace

TEST(ScanCapabilities, DescribeTheSelectedSourceWithOneRequest)
{
    CScannerBench bench;
    // 4294969696 is 4294967296 + 2400, one full 32-bit range too many, so a DWORD keeps 2400.
    bench.RewriteDocuments({Value("MinHeight", "9"), Value("MaxOpticalYResolution", "4294969696")});
    const auto caps = bench.NewCapabilities();

    DWORD value = 0;
    EXPECT_EQ(caps->GetMaxWidth(value), E_SM_INFORMATIONNOTSUPPLIED);
    ASSERT_EQ(caps->SetInputSource(eInputSource_Platen), S_OK);
    const std::pair<NumberGetter, DWORD> platen[] = {
        {&IScanCapabilities::GetMaxXRes, 1200},   {&IScanCapabilities::GetMaxYRes, 2400}, // its low 32 bits
        {&IScanCapabilities::GetMinXRes, 75},     {&IScanCapabilities::GetMinYRes, 75},
        {&IScanCapabilities::GetMinWidth, 8},     {&IScanCapabilities::GetMinHeight, 9},
        {&IScanCapabilities::GetMaxWidth, 2550},  {&IScanCapabilities::GetMaxHeight, 3508},
        {&IScanCapabilities::GetMaxAdfPages, 50}, {&IScanCapabilities::GetDerivative, 0},
    };
    for (const auto& [getter, expected] : platen)
        EXPECT_EQ(Number(*caps, getter), expected);

    // A second object reads the same adaptor, and so shares the selection.
    ASSERT_EQ(bench.NewCapabilities()->SetInputSource(eInputSource_Adf), S_OK);
    // The platen gave 3508 through this same object, which was not itself told of the feeder.
    EXPECT_EQ(Number(*caps, &IScanCapabilities::GetMaxHeight), 4200U);

    std::wstring model;
    EXPECT_EQ(caps->GetModelName(model), S_OK);
    EXPECT_EQ(model, L"KW5172");
    // Two objects, two selections and all the getters above have cost a single fetch.
    EXPECT_EQ(bench.scanner.CountRequests("GET", kCapsPath), 1U);

    EXPECT_EQ(bench.Service().PurgeXmlFileCache(), S_OK);
    EXPECT_EQ(caps->GetModelName(model), S_OK);
    EXPECT_EQ(bench.scanner.CountRequests("GET", kCapsPath), 2U);
}

TEST(ScanCapabilities, ListResolutionsOptionsAndColours)
{
    CScannerBench bench;
    bench.RewriteDocuments({{kCapsPath, "NoiseRemoval", "Polishing"}});
    const auto caps = bench.NewCapabilities();
    ASSERT_EQ(caps->SetInputSource(eInputSource_Platen), S_OK);

    // The list starts with one default entry to show that GetResolutions appends: that entry stays
    // at index 0 and 75 dpi follows at index 1.
    std::vector<ResolutionEntry> resolutions(1);
    ASSERT_EQ(caps->GetResolutions(resolutions), S_OK);
    EXPECT_EQ(resolutions.at(0), ResolutionEntry());
    EXPECT_EQ(resolutions.at(1), (ResolutionEntry{75, 75, 1, {eColorType_K1, eColorType_Gray8, eColorType_Color8}}));
    EXPECT_EQ(resolutions.back().xResolution, 1200U);

    std::vector<EInputSourceOption> options;
    ASSERT_EQ(caps->GetInputSourceOptions(options), S_OK);
    EXPECT_EQ(options, (std::vector{eInputSourceOption_HeightKnownAtStart, eInputSourceOption_WidthKnownAtStart}));

    // GetColorEntries, unlike GetResolutions, replaces what the list held: the default entry put
    // in here is absent from the expected three.
    std::vector<ColorEntry> entries(1);
    ASSERT_EQ(caps->GetColorEntries(entries), S_OK);
    // "Polishing" has no value of its own in the enumeration and is reported as
    // eImageTransform_Unknown in the last entry, not dropped.
    const std::vector<ColorEntry> expected = {
        {eColorType_K1, {eFormat_Raw}, {eImageTransform_BwThreshold}, {}},
        {eColorType_Gray8,
         {eFormat_Raw, eFormat_Jpeg},
         {eImageTransform_ToneMap},
         {eGrayRendering_NTSC, eGrayRendering_GrayCcdEmulated}},
        {eColorType_Color8,
         {eFormat_Raw, eFormat_Jpeg},
         {eImageTransform_ToneMap, eImageTransform_Sharpening, eImageTransform_Unknown},
         {}},
    };
    EXPECT_EQ(entries, expected);

    for (const auto& [type, offered, asJpeg] : {std::tuple(eColorType_K1, true, false),
                                                {eColorType_Color8, true, true},
                                                {eColorType_Cyborg16, false, false}}) {
        // Starting from the opposite of the expected answer proves that the call writes it. A
        // colour type that the source lacks is S_OK with false, not an error.
        bool supported = !offered;
        EXPECT_EQ(caps->IsColorTypeSupported(type, supported), S_OK);
        EXPECT_EQ(supported, offered) << type;
        EXPECT_EQ(caps->IsJPEGSupported(type, supported), S_OK);
        EXPECT_EQ(supported, asJpeg) << type;
    }
}

TEST(ScanCapabilities, FindTheFeedersOptions)
{
    using Answer = std::pair<HRESULT, bool>;
    // Each case spoils one word. The angle brackets confine a match to a whole text, so ">Duplex<"
    // leaves AdfDuplexer alone. A missing Duplex option is E_FAIL, while a missing
    // SelectSinglePage is S_OK with false, unless the whole options element is gone.
    const struct {
        const char* from;
        const char* to;
        Answer duplex;
        Answer singlePage;
    } cases[] = {
        {"AdfDuplexer", "Other", {S_OK, true}, {S_OK, true}},
        {">SelectSinglePage<", ">Stapling<", {S_OK, true}, {S_OK, false}},
        {">Duplex<", ">Stapling<", {E_FAIL, false}, {S_OK, true}},
        {"AdfOptions", "Other", {E_FAIL, false}, {E_FAIL, false}},
    };

    CScannerBench bench;
    // No source is selected, as these two queries do without one. The object outlives the cases,
    // hence the purge in each round.
    const auto caps = bench.NewCapabilities();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.from);
        bench.RewriteDocuments({{kCapsPath, test.from, test.to}});
        bench.Service().PurgeXmlFileCache();

        // The flag starts as true, so a failing duplex query has to clear it.
        Answer answer{S_OK, true};
        answer.first = caps->IsDuplexSupported(answer.second);
        EXPECT_EQ(answer, test.duplex);
        answer.first = caps->IsSinglePageSupported(answer.second);
        EXPECT_EQ(answer, test.singlePage);
    }
}

TEST(ScanCapabilities, OfAMissingSourceStaySelected)
{
    CScannerBench bench({.hasFeeder = false});
    const auto caps = bench.NewCapabilities();
    DWORD value = 0;
    EXPECT_EQ(caps->SetInputSource(eInputSource_Adf), E_SM_INFORMATIONNOTSUPPLIED);
    EXPECT_EQ(caps->GetMaxWidth(value), E_SM_INFORMATIONNOTSUPPLIED);
    // With a feeder fitted, the page count is answered even while the platen is selected; here it
    // is refused.
    EXPECT_EQ(caps->GetMaxAdfPages(value), E_SM_INFORMATIONNOTSUPPLIED);
    EXPECT_EQ(caps->SetInputSource(eInputSource_Platen), S_OK);
    EXPECT_EQ(caps->GetMaxWidth(value), S_OK);
}

TEST(ScanCapabilities, TellAMissingElementFromAMalformedOne)
{
    CScannerBench bench;
    // "wide" is present but no number, which gives E_FAIL. The second rewrite renames five
    // elements at once, and what is read from them counts as not supplied.
    bench.RewriteDocuments({Value("MaxWidth", "wide"),
                            {kCapsPath, "MaxHeight|DeviceCaps|ColorEntries|ColorTypes|InputSourceOptions", "Other"}});
    const auto caps = bench.NewCapabilities();
    ASSERT_EQ(caps->SetInputSource(eInputSource_Platen), S_OK);

    DWORD value = 0;
    std::wstring model;
    std::vector<ResolutionEntry> resolutions;
    std::vector<EInputSourceOption> options;
    bool untouched = true;
    EXPECT_EQ(caps->GetMaxWidth(value), E_FAIL);
    EXPECT_EQ(caps->GetMaxHeight(value), E_SM_INFORMATIONNOTSUPPLIED);
    EXPECT_EQ(caps->GetModelName(model), E_SM_INFORMATIONNOTSUPPLIED);
    EXPECT_EQ(caps->GetResolutions(resolutions), E_SM_INFORMATIONNOTSUPPLIED);
    EXPECT_EQ(caps->GetInputSourceOptions(options), E_SM_INFORMATIONNOTSUPPLIED);
    // On this failure the flag keeps its value, whereas IsDuplexSupported sets it to false when it
    // fails.
    EXPECT_EQ(caps->IsJPEGSupported(eColorType_Color8, untouched), E_SM_INFORMATIONNOTSUPPLIED);
    EXPECT_TRUE(untouched);
}

TEST(ScanCapabilities, GarbledOnceAreFetchedAgain)
{
    CScannerBench bench;
    const auto caps = bench.NewCapabilities();
    bench.scanner.Inject(Rig::Fault::Garbled);
    EXPECT_EQ(caps->SetInputSource(eInputSource_Platen), E_KCM_DESERIALIZE_FAILED);
    bench.ExpectRecovery();
    // A garbled document left in the cache would make this second selection fail like the first.
    EXPECT_EQ(caps->SetInputSource(eInputSource_Platen), S_OK);
}
