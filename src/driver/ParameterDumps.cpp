// The trace's dumps of what a front end asks for.

#include "driver/DumpText.h"
#include "driver/Log2.h"

namespace {

// The gamma field counts thousandths. Dividing by a double keeps the fraction, so 2200 comes out
// as 2.2.
constexpr double kGammaScale = 1000.0;

// The two automatic modes, ACD_COLOR and ACD_CGB, are not in this table because DumpScanMode
// handles them before it looks here.
constexpr ValueName kPlainScanModes[] = {
    {COLOR, L"COLOR"},         {GREYSCALE, L"GREYSCALE"},         {BW, L"BW"},
    {COLOR_S3L, L"COLOR_S3L"}, {COLOR_S3L_RAW, L"COLOR_S3L_RAW"},
};

// The letters after T_ give the output for colour and then for non-colour: C colour, G greyscale,
// H halftone, B black and white. The closing bracket of each text ends the one that DumpScanMode
// opens before the ACD sensitivity.
constexpr ValueName kColorMappings[] = {
    {T_CB, L"T_CB: Color->Color, NonColor->B/W)"},           {T_CH, L"T_CH: Color->Color, NonColor->Halftone)"},
    {T_GB, L"T_GB: Color->Greyscale, NonColor->B/W)"},       {T_GH, L"T_GH: Color->Greyscale, NonColor->Halftone)"},
    {T_GG, L"T_GG: Color->Greyscale, NonColor->Greyscale)"}, {T_CG, L"T_CG: Color->Color, NonColor->Greyscale)"},
    {T_CC, L"T_CC: Color->Color, NonColor->Color)"},         {T_HB, L"T_HB: Color->Halftone, NonColor->B/W)"},
};

// Three letters here, for colour, greyscale and binary: T_CHB keeps colour, turns greyscale into
// halftone and binary into black and white. The same parameter byte is looked up here or in the
// table above, depending on the scan mode.
constexpr ValueName kColorGreyBinaryMappings[] = {
    {T_CBB, L"T_CBB: Color->Color, Greyscale->B/W, Binary->B/W)"},
    {T_CHB, L"T_CHB: Color->Color, Greyscale->Halftone, Binary->B/W)"},
    {T_GBB, L"T_GBB: Color->Greyscale, Greyscale->B/W, Binary->B/W)"},
    {T_GHB, L"T_GHB: Color->Greyscale, Greyscale->Halftone, Binary->B/W)"},
    {T_GGG, L"T_GGG: Color->Greyscale, Greyscale->Greyscale, Binary->Greyscale)"},
    {T_CGG, L"T_CGG: Color->Color, Greyscale->Greyscale, Binary->Greyscale)"},
    {T_CGB, L"T_CGB: Color->Color, Greyscale->Greyscale, Binary->B/W)"},
    {T_CCB, L"T_CCB: Color->Color, Greyscale->Color, Binary->B/W)"},
    {T_CCC, L"T_CCC: Color->Color, Greyscale->Color, Binary->Color)"},
    {T_HBB, L"T_HBB: Color->Halftone, Greyscale->B/W, Binary->B/W)"},
    {T_CCG, L"T_CCG: Color->Color, Greyscale->Color, Binary->Greyscale)"},
    {T_CHG, L"T_CHG: Color->Color, Greyscale->Halftone, Binary->Greyscale)"},
    {T_GGB, L"T_GGB: Color->Greyscale, Greyscale->Greyscale, Binary->B/W)"},
    {T_HHB, L"T_HHB: Color->Halftone, Greyscale->Halftone, Binary->B/W)"},
    {T_GHG, L"T_GHG: Color->Greyscale, Greyscale->Halftone, Binary->Greyscale)"},
    {T_HGG, L"T_HGG: Color->Haltfone, Greyscale->Greyscale, Binary->Greyscale)"},
    {T_HHG, L"T_HHG: Color->Haltfone, Greyscale->Halftone, Binary->Greyscale)"},
};

// Options shown without a parameter. Each text brings its line break in front, since the set ones
// are streamed in a row behind the heading. An option listed here must not also get an entry in
// DumpSelectedOptions, or it would be shown twice.
constexpr ValueName kSimpleOptions[] = {
    {T_PREVIEW, L"\n   T_PREVIEW"},
    {T_PIXELCOORDINATES, L"\n   T_PIXELCOORDINATES"},
    {T_QUALITY, L"\n   T_QUALITY"},
    {T_BW_DITHER, L"\n   T_BW_DITHER"},
    {T_IR, L"\n   T_IR"},
    {T_DEWARP, L"\n   T_DEWARP"},
    {T_HW_ROTATE_90, L"\n   T_HW_ROTATE_90 (HW does rotation 90 degrees CW)"},
    {T_HW_ROTATE_270, L"\n   T_HW_ROTATE_270 (HW does rotation 270 degrees CW)"},
    {T_HW_ROTATE_UPRIGHT, L"\n   T_HW_ROTATE_UPRIGHT (rotate upright automatically)"},
};

constexpr ValueName kContentTypes[] = {
    {T_CONTENT_ANY, L"T_CONTENT_ANY"},
    {T_CONTENT_PHOTO, L"T_CONTENT_PHOTO"},
    {T_CONTENT_DOCUMENT, L"T_CONTENT_DOCUMENT"},
};

constexpr ValueName kCropTypes[] = {{T_CROP_PAGE, L"Page Crop"}, {T_CROP_CONTENT, L"Content Crop"}};

// The numbers start at 1, so a language of 0 finds no name.
constexpr ValueName kLanguages[] = {
    {1, L"Latin"},        {2, L"Greek"},  {3, L"Russian"},      {4, L"Japanese"},
    {5, L"Simp Chinese"}, {6, L"Korean"}, {7, L"Trad Chinese"},
};

constexpr ValueName kFillColors[] = {
    {T_FILL_BLACK, L"Black"}, {T_FILL_WHITE, L"White"}, {T_FILL_PAGE_COLOR, L"Page Color"}};

constexpr ValueName kGreyChannels[] = {
    {GREY_CHANNEL_RED, L"RED "},      {GREY_CHANNEL_GREEN, L"GREEN"},
    {GREY_CHANNEL_BLUE, L"BLUE "},    {GREY_CHANNEL_NTSC, L"NTSC "},
    {GREY_CHANNEL_CCD, L"Grey CCD "}, {GREY_CHANNEL_CCD_EMULATION, L"Grey CCD Emulation"},
};

constexpr ValueName kScanMethods[] = {
    {T_METHOD_FLATBED, L"Flatbed"},
    {T_METHOD_ADF, L"ADF"},
    {T_METHOD_XPA_POSITIVE, L"XPA Positive"},
    {T_METHOD_XPA_NEGATIVE, L"XPA Negative"},
};

// These texts are written without a label, so each has to say by itself that it is about feeding.
constexpr ValueName kFeedEdges[] = {
    {T_FEED_EDGE_TOP, L"Top Edge Feed (default)"},
    {T_FEED_EDGE_LEFT, L"Left Edge Feed"},
    {T_FEED_EDGE_BOTTOM, L"Bottom Edge Feed"},
    {T_FEED_EDGE_RIGHT, L"Right Edge Feed"},
};

// Finishes the line that DumpScanMode has begun, bracket included. The table's texts carry their
// own closing bracket, so only the unknown case adds one.
void DumpMapping(CTraceLine& line, ValueNames mappings, BYTE mapping)
{
    line << L", Mapping =  ";
    if (const wchar_t* text = FindName(mappings, mapping))
        line.Line(text);
    else
        line.Line(L"unknown mapping value ", mapping, L")");
}

// Compares the whole mode, not single bits. The ACD modes open a bracket, write their sensitivity
// and leave the rest to DumpMapping; the other modes are looked up in the plain table and end the
// line here.
void DumpScanMode(CTraceLine& line, const SCANNER_PARAMETERS& p)
{
    line << L"Scan Mode = ";
    if (p.dwScanMode == ACD_COLOR) {
        line << L"ACD_COLOR (ACD sensitivity = " << p.byACDsensitivity;
        DumpMapping(line, kColorMappings, p.byACDmapping);
    } else if (p.dwScanMode == ACD_CGB) {
        line << L"ACD_CGB (ACD sensitivity = " << p.byACDsensitivity << L", ACD sensitivity BW = "
             << p.byACDsensitivityBW;
        DumpMapping(line, kColorGreyBinaryMappings, p.byACDmapping);
    } else
        line.Line(Named{kPlainScanModes, p.dwScanMode});
}

// Begins with a line break because the option list before it has left its line open.
void DumpToneMap(CTraceLine& line, const TONEMAP_PARAMETERS& tonemap)
{
    line.Line(L"\n   T_TONEMAP_PARAMETERS:");
    line.Line(L"      wGamma = ", tonemap.wGamma / kGammaScale);
    line.Line(L"      byBrightness = ", tonemap.byBrightness);
    line.Line(L"      byContrast = ", tonemap.byContrast);
    line.Line(L"      wHighlight = ", tonemap.wHighlight);
    line.Line(L"      wShadow = ", tonemap.wShadow);
}

void DumpAutoOrientation(CTraceLine& line, const SCANNER_PARAMETERS& p)
{
    // Zero stands for the fast algorithm, and any other value for the full-page one.
    line.Line(L"   T_AUTO_ORIENTATION (",
              p.byAutoOrientQualityMode == 0 ? L"speed (1/2 page) algorithm)" : L"quality (full page) algorithm)");
    line << L"   T_AUTO_ORIENTATION language = ";
    if (const wchar_t* language = FindName(kLanguages, p.byAutoOrientLanguage))
        line.Line(language);
}

// Depends on another option of the same word: with auto-orientation on, only the top edge and the
// fill colour are shown, and the other three fields are left out.
void DumpEdgeErase(CTraceLine& line, const SCANNER_PARAMETERS& p)
{
    const bool autoOrient = p.dwScanOptions & T_AUTO_ORIENTATION;
    line.Line(L"   T_EDGE_ERASE (auto-orient is ", autoOrient ? L"ON)" : L"OFF)");
    line.Line(L"      Top Edge Erase (1/10 in) = ", p.byEdgeEraseTop);
    if (!autoOrient) {
        line.Line(L"      Bottom Edge Erase (1/10 in) = ", p.byEdgeEraseBottom);
        line.Line(L"      Left Edge Erase (1/10 in) = ", p.byEdgeEraseLeft);
        line.Line(L"      Right Edge Erase (1/10 in) = ", p.byEdgeEraseRight);
    }
    line.Line(L"      Fill Color = ", NamedOrDecimal(kFillColors, p.byFillColor, L"undefined: "));
}

// The four distances are in tenths of an inch, so 5 means half an inch.
void DumpExclusionAreas(CTraceLine& line, const SCANNER_PARAMETERS& p)
{
    line.Line(L"   T_AUTO_EXCLUSION_AREAS");
    line.Line(L"      Top Exclusion (1/10 in) = ", p.byAutoXclusionTop);
    line.Line(L"      Bottom Exclusion (1/10 in) = ", p.byAutoXclusionBottom);
    line.Line(L"      Left Exclusion (1/10 in) = ", p.byAutoXclusionLeft);
    line.Line(L"      Right Exclusion (1/10 in) = ", p.byAutoXclusionRight);
}

// Writes a parameter only next to its option, so a field whose bit is clear is left out of the
// trace whatever it holds. The order of the calls is the order in the trace, and line breaks
// depend on it: the first texts put theirs in front, later ones put theirs behind.
void DumpSelectedOptions(CTraceLine& line, const SCANNER_PARAMETERS& p)
{
    const DWORD options = p.dwScanOptions;
    // Takes any number of parts for one output line. They are evaluated before the bit is tested,
    // so building them must do no harm when the option is off.
    const auto entry = [&](DWORD option, const auto&... parts) {
        if (options & option)
            line.Line(parts...);
    };

    line << L"Scan Options = " << Bits{kSimpleOptions, options};
    if (options & T_BW_THRESHOLD)
        line << L"\n   T_BW_THRESHOLD (dwBWThreshold = " << p.dwBWThreshold << L")";
    if (options & T_TONEMAP_PARAMETERS)
        DumpToneMap(line, p.tonemap);
    entry(T_NOISE_REMOVAL, L"   T_NOISE_REMOVAL (byNoizeRemovalLevel = ", p.byNoiseRemovalLevel, L")");
    entry(T_SHARPSMOOTH, L"   T_SHARPSMOOTH (cSharpSmoothLevel = ", p.cSharpSmoothLevel, L")");
    entry(T_CONTENT_TYPE, L"   T_CONTENT_TYPE (byContentType = ",
          NamedOrDecimal(kContentTypes, p.byContentType, L"unknown type "));
    entry(T_PAGECOORDINATES, L"   T_PAGECOORDINATES");
    entry(T_DESCREEN, L"   T_DESCREEN");
    entry(T_BLANK_PAGE_DETECT, L"   T_BLANK_PAGE_DETECT (byBlankPageSensitivity = ", p.byBlankPageSensitivity, L")");
    entry(T_BW_DITHER_BAYER, L"   T_BW_DITHER_BAYER");
    entry(T_BW_DITHER_ERROR_DIFFUSION, L"   T_BW_DITHER_ERROR_DIFFUSION");
    entry(T_AUTO_DESKEW, L"   T_AUTO_DESKEW");
    entry(T_AUTO_CROP, L"   T_AUTO_CROP (Auto Crop Type = ",
          NamedOrDecimal(kCropTypes, p.byAutoCropType, L"unknown type "));
    if (options & T_AUTO_ORIENTATION)
        DumpAutoOrientation(line, p);
    entry(T_BW_THRESHOLD_AUTO, L"   T_BW_THRESHOLD_AUTO");
    if (options & T_EDGE_ERASE)
        DumpEdgeErase(line, p);
    entry(T_AUTO_EXPOSURE, L"   T_AUTO_EXPOSURE");
    if (options & T_AUTO_EXCLUSION_AREAS)
        DumpExclusionAreas(line, p);
    // Ends a line that is still open, as when only simple options are set; behind an entry that
    // ended its own line, it leaves an empty one.
    line.Line();
}

} // namespace

void CLog2::DumpBufferInfo(const BUFFER_INFO& info, DWORD level)
{
    // The records bit is added to whatever the caller gives. With the default level of 0 there is
    // no severity, so ShouldLog counts the entry as information.
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) {
        line.Line(L" << BUFFER_INFO >>> ");
        line.Line(L"Bytes Per Line = ", info.dwBytesPerLine);
        line.Line(L"Pixel Width = ", info.dwPixelWidth);
        line.Line(L"Pixel Height = ", info.dwPixelHeight);
    });
}

void CLog2::DumpScannerParameters(const SCANNER_PARAMETERS& parameters, DWORD level)
{
    // The whole dump is one trace line with breaks in it, so EndLine writes it in one go and this
    // trace's entries from other threads cannot fall between its parts. When the level is filtered
    // out, the parameters are not even read.
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) {
        line.Line(L" << SCANNER PARAMETERS >>> ");
        line.Line(L"PixelLeft = ", parameters.dwLeft);
        line.Line(L"PixelTop = ", parameters.dwTop);
        line.Line(L"PixelWidth = ", parameters.dwWidth);
        line.Line(L"PixelLength = ", parameters.dwLength);
        line.Line(L"PageWidth = ", parameters.dwPageWidth);
        line.Line(L"PageHeight = ", parameters.dwPageHeight);
        DumpScanMode(line, parameters);
        DumpSelectedOptions(line, parameters);
        line.Line(L"Bits Per Channel = ", parameters.byBitsPerChannel);
        line.Line(L"X Resolution = ", parameters.wXResolution);
        line.Line(L"Y Resolution = ", parameters.wYResolution);
        line.Line(L"Grey Channel = ", Named{kGreyChannels, parameters.wGreyChannel});
        line.Line(L"Scan Method = ", Named{kScanMethods, parameters.wScanMethod});
        line.Line(Named{kFeedEdges, parameters.wFeedEdge});
    });
}
