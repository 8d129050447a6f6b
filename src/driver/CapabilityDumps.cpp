// The trace's dumps of what the driver reports. The records of the flatbed and the feeder share their field names, so
// the pieces are templates over the record.

#include "driver/DumpText.h"
#include "driver/Log2.h"

#include <algorithm>

namespace {

// The correction is held in hundredths of a percent. A double keeps the fraction in the division:
// 9975 / 100.0 is 99.75, where integer division would leave 99.
constexpr double kMagnificationScale = 100.0;

// Bit names for Bits, which prints them in table order. Only the first lacks the leading bar, so
// COLOR with BW gives "COLOR | BW ", and BW alone gives "| BW ".
constexpr ValueName kScanModes[] = {
    {COLOR, L"COLOR "},
    {GREYSCALE, L"| GREYSCALE "},
    {BW, L"| BW "},
    {COLOR_S3L, L"| COLOR_S3L "},
    {COLOR_S3L_RAW, L"| COLOR_S3L_RAW "},
    {ACD_COLOR, L"| AutoDetect Color vs NonColor "},
    {ACD_CGB, L"| AutoDetect Color/Greyscale/Binary"},
};

// Some of these bits also decide what is printed further on: sharpening, noise removal, blank
// pages, cropping and orientation have fields that are shown only when their option is set.
constexpr ValueName kScanOptions[] = {
    {T_PREVIEW, L"T_PREVIEW "},
    {T_QUALITY, L"| T_QUALITY "},
    {T_PIXELCOORDINATES, L"| T_PIXELCOORDINATES "},
    {T_BW_DITHER, L"| T_BW_DITHER "},
    {T_IR, L"| T_IR "},
    {T_DEWARP, L"| T_DEWARP "},
    {T_HW_ROTATE_90, L"| T_HW_ROTATE_90 (HW does rotation 90 degrees CW) "},
    {T_HW_ROTATE_270, L"| T_HW_ROTATE_270 (HW does rotation 270 degrees CW) "},
    {T_HW_ROTATE_UPRIGHT, L"| T_HW_ROTATE_UPRIGHT (HW does upright rotation automatically) "},
    {T_BW_THRESHOLD, L"| T_BW_THRESHOLD "},
    {T_TONEMAP_PARAMETERS, L"| T_TONEMAP_PARAMETERS "},
    {T_NOISE_REMOVAL, L"| T_NOISE_REMOVAL "},
    {T_SHARPSMOOTH, L"| T_SHARPSMOOTH "},
    {T_CONTENT_TYPE, L"| T_CONTENT_TYPE "},
    {T_PAGECOORDINATES, L"| T_PAGECOORDINATES "},
    {T_DESCREEN, L"| T_DESCREEN "},
    {T_BLANK_PAGE_DETECT, L"| T_BLANK_PAGE_DETECT "},
    {T_BW_DITHER_BAYER, L"| T_BW_DITHER_BAYER "},
    {T_BW_DITHER_ERROR_DIFFUSION, L"| T_BW_DITHER_ERROR_DIFFUSION "},
    {T_AUTO_DESKEW, L"| T_AUTO_DESKEW "},
    {T_AUTO_CROP, L"| T_AUTO_CROP "},
    {T_AUTO_ORIENTATION, L"| T_AUTO_ORIENTATION "},
    {T_BW_THRESHOLD_AUTO, L"| T_BW_THRESHOLD_AUTO "},
    {T_EDGE_ERASE, L"| T_EDGE_ERASE "},
    {T_AUTO_EXPOSURE, L"| T_AUTO_EXPOSURE "},
    {T_AUTO_EXCLUSION_AREAS, L"| T_AUTO_EXCLUSION_AREAS "},
};

constexpr ValueName kGreyChannels[] = {
    {GREY_CHANNEL_GREEN, L"GREEN "},    {GREY_CHANNEL_RED, L"| RED "},
    {GREY_CHANNEL_BLUE, L"| BLUE "},    {GREY_CHANNEL_NTSC, L"| NTSC Grey "},
    {GREY_CHANNEL_CCD, L"| Grey CCD "}, {GREY_CHANNEL_CCD_EMULATION, L"| Grey CCD Emulation"},
};

// The feeder's own options, from the separate field dwADFOptionsSupported. In the extended forms
// the long-page, overscan and extra-long-page bits also switch on the fields that go with them.
constexpr ValueName kAdfOptions[] = {
    {T_ADF_DUPLEX, L"T_ADF_DUPLEX "},
    {T_ADF_SINGLEPAGE_FLOW, L"| T_ADF_SINGLEPAGE_FLOW "},
    {T_ADF_MULTIPAGE_FLOW, L"| T_ADF_MULTIPAGE_FLOW "},
    {T_ADF_FAST_DUPLEX_MODE, L"| T_ADF_FAST_DUPLEX_MODE "},
    {T_ADF_FLIP_DUPLEX_PAGE_DATA, L"| T_ADF_FLIP_DUPLEX_PAGE_DATA "},
    {T_ADF_FLIP_DUPLEX_PAGE_DATA_SHORTSIDE, L"| T_ADF_FLIP_DUPLEX_PAGE_DATA_SHORTSIDE "},
    {T_ADF_DPD_LENGTH, L"| T_ADF_DPD_LENGTH (Double Pick Detect for Length) "},
    {T_ADF_MPD, L"| T_ADF_MPD (Multi-Pick Detect) "},
    {T_ADF_LONGPAGE_MODE, L"| T_ADF_LONGPAGE_MODE "},
    {T_ADF_BLACK_BACKGROUND, L"| T_ADF_BLACK_BACKGROUND (use black background for ADF scan) "},
    {T_ADF_DUPLEX_TABLET_LAYOUT, L"| T_ADF_DUPLEX_TABLET_LAYOUT (duplex pages are bound top/bottom) "},
    {T_ADF_OVERSCAN, L"| T_ADF_OVERSCAN (device can overscan page at top/bottom) "},
    {T_ADF_MPD_IGNORE_TOP, L"| T_ADF_MPD_IGNORE_TOP (MultiPick Detect ignores top 1/3 of page) "},
    {T_ADF_MPD_IGNORE_MIDDLE, L"| T_ADF_MPD_IGNORE_MIDDLE (MultiPick Detect ignores middle 1/3 of page) "},
    {T_ADF_MPD_IGNORE_BOTTOM, L"| T_ADF_MPD_IGNORE_BOTTOM (MultiPick Detect ignores bottom 1/3 of page) "},
    {T_ADF_ELP_MODE, L"| T_ADF_ELP_MODE (scan extra long pages at normal speed) "},
    {T_ADF_ELP_MODE_SLOW, L"| T_ADF_ELP_MODE_SLOW (scan extra long pages at slower 600dpi speed) "},
    {T_ADF_MPD_IGNORE_LENGTH,
     L"| T_ADF_MPD_IGNORE_LENGTH (ignore custom length (must specify value with call to SetADFOptionValue() ))"},
};

// These are compared as whole values, so the names carry no bars. A value that is not listed goes
// out as a decimal number.
constexpr ValueName kPixelOrders[] = {
    {RGB, L"RGB"},
    {BGR, L"BGR"},
    {RGBABC, L"RGBABC"},
    {BGRABC, L"BGRABC"},
    {RGB_CYBORG, L"RGB_CYBORG"},
    {BGR_CYBORG, L"BGR_CYBORG"},
};

constexpr ValueName kAdfTypes[] = {{T_ADF_TYPE_FLATBED, L"Platen/Flatbed"}, {T_ADF_TYPE_SCROLL_FED, L"Scroll Fed"}};

constexpr ValueName kToggleTypes[] = {{T_STATE_CHANGEABLE, L"T_STATE_CHANGEABLE "}, {T_SW_CONTROL, L"| T_SW_CONTROL"}};

constexpr ValueName kFillColors[] = {
    {T_FILL_BLACK, L"BLACK "}, {T_FILL_WHITE, L"| WHITE "}, {T_FILL_PAGE_COLOR, L"| PAGE COLOR"}};

constexpr ValueName kCropTypes[] = {{T_CROP_PAGE, L"Page Crop "}, {T_CROP_CONTENT, L"| Content Crop"}};

constexpr ValueName kLanguages[] = {
    {T_LANGUAGE_LATIN, L"Latin"},
    {T_LANGUAGE_GREEK, L"| Greek"},
    {T_LANGUAGE_RUSSIAN, L"| RUSSIAN"},
    {T_LANGUAGE_JAPANESE, L"| JAPANESE"},
    {T_LANGUAGE_SIMPLIFIED_CHINESE, L"| Simp Chinese"},
    {T_LANGUAGE_KOREAN, L"| Korean"},
    {T_LANGUAGE_TRADITIONAL_CHINESE, L"| Trad Chinese"},
};

// Here the separator is a whole " | " in front of the name, so names need no trailing space. YCC
// with PNG prints " | T_COMPRESS_YCC | T_COMPRESS_PNG".
constexpr ValueName kCompressionTypes[] = {
    {T_COMPRESS_NONE, L"T_COMPRESS_NONE"},
    {T_COMPRESS_YCC, L" | T_COMPRESS_YCC"},
    {T_COMPRESS_JPEG, L" | T_COMPRESS_JPEG"},
    {T_COMPRESS_PNG, L" | T_COMPRESS_PNG"},
};

// The default is one value, not a set, so it needs names without separators and cannot share the
// table above.
constexpr ValueName kDefaultCompressionTypes[] = {
    {T_COMPRESS_NONE, L"T_COMPRESS_NONE"},
    {T_COMPRESS_YCC, L"T_COMPRESS_YCC"},
    {T_COMPRESS_JPEG, L"T_COMPRESS_JPEG"},
};

// Has no entry for T_COMPRESS_NONE, as DumpExcludedCompression writes its own word for an empty
// set.
constexpr ValueName kExcludedCompressionTypes[] = {
    {T_COMPRESS_YCC, L"T_COMPRESS_YCC"},
    {T_COMPRESS_JPEG, L" | T_COMPRESS_JPEG"},
    {T_COMPRESS_PNG, L" | T_COMPRESS_PNG"},
};

constexpr ValueName kLongevities[] = {
    {T_COMPRESS_WIRE_ONLY, L"T_COMPRESS_WIRE_ONLY"},
    {T_COMPRESS_PASS_THRU, L" | T_COMPRESS_PASS_THRU"},
};

constexpr ValueName kCompressionOptions[] = {
    {T_COMPRESS_OPT_JPEG_LEVEL, L"T_COMPRESS_OPT_JPEG_LEVEL"},
    {T_COMPRESS_OPT_JPEG_PROGRESSIVE, L" | T_COMPRESS_OPT_JPEG_PROGRESSIVE"},
    {T_COMPRESS_OPT_JPEG_CT, L" | T_COMPRESS_OPT_JPEG_CT (cleartext)"},
    {T_COMPRESS_OPT_JPEG_THUMBNAILS, L" | T_COMPRESS_OPT_JPEG_THUMBNAILS"},
    {T_COMPRESS_OPT_JPEG_422, L" | T_COMPRESS_OPT_JPEG_422"},
    {T_COMPRESS_OPT_JPEG_420, L" | T_COMPRESS_OPT_JPEG_420"},
};

// Each name ends in ">>" to close the "<<" with which the caller's label opens.
constexpr ValueName kScanMethods[] = {
    {T_METHOD_FLATBED, L"Flatbed >>"},
    {T_METHOD_ADF, L"ADF >>"},
    {T_METHOD_XPA_POSITIVE, L"XPA Positive >>"},
    {T_METHOD_XPA_NEGATIVE, L"XPA Negative >>"},
};

// The text and the lists of a record end at their first 0, or with their field.
std::span<const BYTE> UpToFirstZero(std::span<const BYTE> field)
{
    // The result is a view into the record, not a copy. Without a 0, find returns the end and the
    // whole field is kept; with 8, 16, 0, 0 two entries remain; a leading 0 leaves none.
    return {field.begin(), std::ranges::find(field, 0)};
}

// An array field converts to the span with its full length, so a text that fills its field needs
// no terminator. An empty text prints the label alone.
void DumpText(CTraceLine& line, const wchar_t* label, std::span<const BYTE> field)
{
    line << label;
    for (const BYTE character : UpToFirstZero(field))
        line.Print(L"%c", character);
    line.Line();
}

// For fields that hold small numbers, such as bit depths. A 0 cannot be an entry, because it ends
// the list. The last entry is followed by a comma too: 8, 16, 0 gives "8, 16, ".
void DumpList(CTraceLine& line, const wchar_t* label, std::span<const BYTE> field)
{
    line << label;
    for (const BYTE entry : UpToFirstZero(field))
        line << entry << L", ";
    line.Line();
}

void DumpScanModes(CTraceLine& line, DWORD modes)
{
    line.Line(L"Scan Modes Supported = ", Bits{kScanModes, modes});
}

void DumpScanOptions(CTraceLine& line, DWORD options)
{
    line.Line(L"Scan Options Supported = ", Bits{kScanOptions, options});
}

void DumpGreyChannels(CTraceLine& line, WORD channels)
{
    line.Line(L"Grey Channels Supported = ", Bits{kGreyChannels, channels});
}

// Called only from DumpExtendedFeeder; the dump of the first form prints no feeder options.
void DumpADFOptions(CTraceLine& line, DWORD options)
{
    line.Line(L"ADF Options Supported = ", Bits{kAdfOptions, options});
}

template <typename Caps>
void DumpLimits(CTraceLine& line, const Caps& caps)
{
    line.Line(L"OpticalResolution = ", caps.wOpticalResolution);
    line.Line(L"Maximum X Resolution = ", caps.wMaximumXResolution);
    line.Line(L"Maximum Y Resolution = ", caps.wMaximumYResolution);
    line.Line(L"Minimum Resolution = ", caps.wMinimumResolution);
    line.Line(L"Maximum Width = ", caps.dwMaximumWidth);
    line.Line(L"Minimum Width = ", caps.dwMinimumWidth);
    line.Line(L"Maximum Height = ", caps.dwMaximumHeight);
    line.Line(L"Minimum Height = ", caps.dwMinimumHeight);
}

// Prints the words whose bits the later pieces test, so a reader of the trace can tell why a line
// further down is absent. The callers put it ahead of DumpDepthsAndGamma, DumpSharpSmooth and
// DumpPageProcessing.
template <typename Caps>
void DumpSupportedSets(CTraceLine& line, const Caps& caps)
{
    DumpScanModes(line, caps.dwScanModesSupported);
    DumpScanOptions(line, caps.dwScanOptionsSupported);
    DumpGreyChannels(line, caps.wGreyChannelsSupported);
}

template <typename Caps>
void DumpDepthsAndGamma(CTraceLine& line, const Caps& caps)
{
    DumpList(line, L"Supported Color Bits per pixel = ", caps.byColorBitsPerChannel);
    DumpList(line, L"Supported Grey Bits per pixel = ", caps.byGreyBitsPerChannel);
    line.Line(L"Gamma Entries Per Channel = ", caps.dwGammaEntriesPerChannel);
    line.Line(L"Gamma Maximum Entry Value = ", caps.dwGammaMaxEntryValue);
    line.Line(L"Gamma Bytes Per Entry = ", caps.dwGammaBytesPerEntry);
    // This resolution concerns only the grey CCD, so without that channel the line is left out.
    if (caps.wGreyChannelsSupported & GREY_CHANNEL_CCD)
        line.Line(L"Maximum optical Grey CCD resolution = ", caps.wMaxGreyCCDResolution);
}

// Covers two independent options: a record may have either, both or neither, and with neither
// nothing is printed.
template <typename Caps>
void DumpSharpSmooth(CTraceLine& line, const Caps& caps)
{
    if (caps.dwScanOptionsSupported & T_SHARPSMOOTH) {
        line.Line(L"Can Sharpen = ", caps.byCanSharpen != 0);
        line.Line(L"Can Smooth = ", caps.byCanSmooth != 0);
        line.Line(L"Sharp/Smooth default = ", caps.cSharpSmoothDefault);
    }
    if (caps.dwScanOptionsSupported & T_NOISE_REMOVAL)
        line.Line(L"Noise Removal default = ", caps.byNoiseRemovalDefault);
}

// Prints a field only when the record announces the feature it belongs to. The tests look at three
// places: the scan options, the scan modes and, for fill colors, the field itself.
template <typename Caps>
void DumpPageProcessing(CTraceLine& line, const Caps& caps)
{
    if (caps.dwScanOptionsSupported & T_BLANK_PAGE_DETECT)
        line.Line(L"Blank page sensitivity levels = ", caps.byBlankPageSensitivityLevels);
    // Either detection mode uses the general levels, but the BW levels go with ACD_CGB alone:
    // ACD_COLOR by itself gives one line, ACD_CGB gives two.
    if (caps.dwScanModesSupported & (ACD_COLOR | ACD_CGB))
        line.Line(L"AutoColor Detect sensitivity levels = ", caps.byACDsensitivityLevels);
    if (caps.dwScanModesSupported & ACD_CGB)
        line.Line(L"AutoColor Detect sensitivity levels BW = ", caps.byACDsensitivityLevelsBW);
    if (caps.bySupportedFillColors != 0)
        line.Line(L"Supported Fill Colors = ", Bits{kFillColors, caps.bySupportedFillColors});
    if (caps.dwScanOptionsSupported & T_AUTO_CROP)
        line.Line(L"Supported Auto Crop Types = ", Bits{kCropTypes, caps.bySupportedAutoCropTypes});
    line.Line();
    if (caps.dwScanOptionsSupported & T_AUTO_ORIENTATION)
        line.Line(L"Supported Auto Orient Languages = ", Bits{kLanguages, caps.dwAutoOrientSupportedLanguages});
}

template <typename Caps>
void DumpFeederIdentity(CTraceLine& line, const Caps& caps)
{
    line.Line(L"Has ADF = ", caps.byHasADF != 0);
    DumpText(line, L"Model Number = ", caps.byModelNumber);
    line.Line(L"ADF Type = ", Named{kAdfTypes, caps.wADFType});
}

// Kept out of DumpLimits, which also serves the flatbed and the first feeder form; their dumps
// have no duplex lines.
template <typename Caps>
void DumpDuplexLimits(CTraceLine& line, const Caps& caps)
{
    line.Line(L"Maximum Width Duplex = ", caps.dwDuplexMaximumWidth);
    line.Line(L"Minimum Width Duplex = ", caps.dwDuplexMinimumWidth);
    line.Line(L"Maximum Height Duplex = ", caps.dwDuplexMaximumHeight);
    line.Line(L"Minimum Height Duplex = ", caps.dwDuplexMinimumHeight);
    if (caps.dwADFOptionsSupported & T_ADF_LONGPAGE_MODE) {
        line.Line(L"Long Page Maximum Height = ", caps.dwLongPageMaximumHeight);
        line.Line(L"Duplex Long Page Maximum Height = ", caps.dwDuplexLongPageMaximumHeight);
    }
}

// The second and the third form of the feeder's record.
template <typename Caps>
void DumpExtendedFeeder(CTraceLine& line, const Caps& caps)
{
    // Known at compile time, so it can steer both the labels and the if constexpr blocks. A type
    // other than ADF3_CAPABILITIES counts as the second form.
    constexpr bool kThirdForm = std::same_as<Caps, ADF3_CAPABILITIES>;

    line.Line(kThirdForm ? L" << ADF3_CAPABILITIES >>> " : L" << ADF2_CAPABILITIES >>> ");
    DumpFeederIdentity(line, caps);
    line.Line(L"ADF can detect end of page = ", caps.byADFCanDetectEndOfPage != 0);
    line.Line(L"ADF can feed and detect page length = ", caps.byADFFeedCanDetectLengthOfPage != 0);
    // A plain if would not do: if constexpr leaves the discarded branch uninstantiated, so these
    // fields need to exist only in ADF3_CAPABILITIES.
    if constexpr (kThirdForm) {
        line.Line(L"ADF has Hardware Duplex toggle = ", caps.byHasHWDuplexToggle != 0);
        line.Line(L"ADF reverses page order = ", caps.byADFReverseOrder != 0);
        if (caps.byHasHWDuplexToggle)
            line.Line(L"ADF Hardware Duplex toggle type: ", Bits{kToggleTypes, caps.wHWDuplexToggleType});
    }
    DumpADFOptions(line, caps.dwADFOptionsSupported);
    DumpLimits(line, caps);
    DumpDuplexLimits(line, caps);
    DumpSupportedSets(line, caps);
    line.Line();
    DumpDepthsAndGamma(line, caps);
    if constexpr (kThirdForm) {
        line.Line(L"Max Feeder Capacity = ", caps.wMaxFeederCapacity);
        line.Line(L"Rotation = ", caps.wRotation);
    }
    if (caps.dwADFOptionsSupported & T_ADF_OVERSCAN)
        line.Line(kThirdForm ? L"Overscan Y Delta (300 dpi):" : L"Overscan Y Delta (300 dpi)= ", caps.dwOverscanYDelta);
    // Normal and slow mode share these limits, so either bit is enough.
    if (caps.dwADFOptionsSupported & (T_ADF_ELP_MODE | T_ADF_ELP_MODE_SLOW)) {
        line.Line(L"Extra Long Page Maximum Height = ", caps.dwELPMaximumHeight);
        line.Line(L"Extra Long Page Duplex Maximum Height = ", caps.dwDuplexELPMaximumHeight);
        line.Line(L"Extra Long Page Max Resolution= ", caps.wMaxELPResolution);
    }
    DumpSharpSmooth(line, caps);
    DumpPageProcessing(line, caps);
}

// Bits prints nothing for an empty set, so 0 gets the word "none". A set of JPEG alone prints the
// label and then " | T_COMPRESS_JPEG", bar included.
void DumpExcludedCompression(CTraceLine& line, const wchar_t* label, DWORD types)
{
    line.Line(label, types == 0 ? L"none" : L"", Bits{kExcludedCompressionTypes, types});
}

// Each list is one trace line whose label explains the order of the numbers in the brackets. A
// list with a count of 0 is left out, label and all.
void DumpResolutionLists(CTraceLine& line, const RESCCD_CAPABILITIES& caps)
{
    if (caps.wDiscreteResCount > 0) {
        line << L"Discrete resolutions [x,y,CCD] = ";
        // The count sets where the loop ends, so array slots beyond it are not printed. X 300 with
        // Y 600 begins "[300,600,".
        for (const RESCCD_DISCRETE_RES& r : std::span(caps.wDiscreteRes, caps.wDiscreteResCount))
            line << L"[" << r.wXRes << L"," << r.wYRes << L"," << r.byNumCCD << L"], ";
        line.Line();
    }
    if (caps.wContinuousResCount > 0) {
        line << L"Continuous resolutions [minX - maxY, minY - maxY, CCD, XY Same] = ";
        // A range from 75 to 600 in X and 100 to 1200 in Y begins "[75 - 600, 100 - 1200, ". The
        // comparison reduces bXYSame to a bool.
        for (const RESCCD_CONTINUOUS_RES& r : std::span(caps.wContinuousRes, caps.wContinuousResCount))
            line << L"[" << r.wMinXRes << L" - " << r.wMaxXRes << L", " << r.wMinYRes << L" - " << r.wMaxYRes << L", "
                 << r.byNumCCD << L", " << (r.bXYSame != 0) << L"], ";
        line.Line();
    }
}

} // namespace

// Puts the shared pieces in order and adds fields that the feeder dumps do not print, such as
// pixel order and paper path. The lambda holds caps by reference, so it must run while the record
// is alive.
void CLog2::DumpScannerCapabilities(const SCANNER_CAPABILITIES& caps, DWORD level)
{
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) {
        line.Line(L" <<< SCANNER CAPABILITIES >>> ");
        DumpText(line, L"ModelNumber = ", caps.byModelNumber);
        line.Line(L"LampWarmupTime = ", caps.wLampWarmupTime);
        DumpLimits(line, caps);
        // An unlisted order prints "Unknown Type: " and a decimal number, where Named by default
        // would use hexadecimal.
        line.Line(L"Pixel Order = ", NamedOrDecimal(kPixelOrders, caps.wRawPixelOrder, L"Unknown Type: "));
        // A two-way choice: a value other than T_PIXELS_PACKED prints as PLANAR. The paper path
        // below works alike, with 0 as Flatbed.
        line.Line(L"Pixel Packing = ", caps.wPixelPacking == T_PIXELS_PACKED ? L"PACKED" : L"PLANAR");
        DumpSupportedSets(line, caps);
        line.Line(L"Scanner Paper Path = ", caps.wPaperPath == 0 ? L"Flatbed" : L"Scroll");
        line.Line(L"Gamma Table Size (obsolete)= ", caps.wGammaTableSize);
        DumpDepthsAndGamma(line, caps);
        if (caps.dwMaxRotationBytes != 0)
            line.Line(L"Max flatbed HW rotation bytes = ", caps.dwMaxRotationBytes);
        DumpSharpSmooth(line, caps);
        DumpPageProcessing(line, caps);
    });
}

// The first form of the feeder's record has its own sequence. Unlike the extended forms it prints
// the obsolete gamma table size, and it has no feeder options, duplex limits or end-of-page lines.
void CLog2::DumpADFCapabilities(const ADF_CAPABILITIES& caps, DWORD level)
{
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) {
        line.Line(L" << ADF CAPABILITIES >>> ");
        DumpFeederIdentity(line, caps);
        DumpLimits(line, caps);
        DumpSupportedSets(line, caps);
        line.Line();
        line.Line(L"Gamma Table Size (obsolete) = ", caps.wGammaTableSize);
        DumpDepthsAndGamma(line, caps);
        DumpSharpSmooth(line, caps);
        DumpPageProcessing(line, caps);
    });
}

// The type of caps selects the form, so this dump and the next share one body and differ only in
// what DumpExtendedFeeder decides from that type.
void CLog2::DumpADF2Capabilities(const ADF2_CAPABILITIES& caps, DWORD level)
{
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) { DumpExtendedFeeder(line, caps); });
}

void CLog2::DumpADF3Capabilities(const ADF3_CAPABILITIES& caps, DWORD level)
{
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) { DumpExtendedFeeder(line, caps); });
}

void CLog2::DumpCompressionCapabilities(const COMPRESSION_CAPABILITIES& caps, DWORD level)
{
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) {
        // Null when the value is not in the table; the null must not reach the line, so a fixed
        // text takes its place below.
        const wchar_t* defaultType = FindName(kDefaultCompressionTypes, caps.dwDefaultCompressionType);
        line.Line(L" << COMPRESSION_CAPABILITIES >>> ");
        line.Line(L"Types of Compression = ", Bits{kCompressionTypes, caps.dwTypesOfCompression});
        line.Line(L"Default Compression Type = ", defaultType ? defaultType : L"<unknown type> ");
        line.Line(L"Compression Longevity = ", Bits{kLongevities, caps.dwCompressionLongevity});
        line.Line(L"JPEG Minimum Level = ", caps.dwJPEGLevelMinimum);
        line.Line(L"JPEG Maximum Level = ", caps.dwJPEGLevelMaximum);
        line.Line(L"Compression Options = ", Bits{kCompressionOptions, caps.dwCompressionOptions});
        // The label goes out first because the branches end the line with different types, a text
        // for 0 and a number otherwise.
        line << L"Maximum Hardware Compression Resolution = ";
        if (caps.wMaxHWCompressionResolution == 0)
            line.Line(L"None");
        else
            line.Line(caps.wMaxHWCompressionResolution);
        // These are exclusions, so "none" means that no type is ruled out for that kind of scan.
        DumpExcludedCompression(line, L"Compression methods not supported for Color Scan = ",
                                caps.dwExcludeColorCompressionTypes);
        DumpExcludedCompression(line, L"Compression methods not supported for Greyscale scan = ",
                                caps.dwExcludeGreyscaleCompressionTypes);
        DumpExcludedCompression(line, L"Compression methods not supported for B/W scan = ",
                                caps.dwExcludeBWCompressionTypes);
    });
}

// The scan method is an argument because it is not read from the record; printing it tells the
// dumps of several methods apart.
void CLog2::DumpResCCDCapabilities(WORD scanMethod, const RESCCD_CAPABILITIES& caps, DWORD level)
{
    WriteEntry(level | TraceLevel::kRecords, false, [&](CTraceLine& line) {
        line.Line(L" << RESCCD_CAPABILITIES >>> ");
        line.Line(L"<< Scan Method = ", Named{kScanMethods, scanMethod, L"unknown type: 0x >>"});
        // The counts are printed even when 0, which shows in the trace why DumpResolutionLists
        // then writes no list.
        line.Line(L"wDiscreteResCount = ", caps.wDiscreteResCount);
        line.Line(L"wContinuousResCount = ", caps.wContinuousResCount);
        line << L"X Magnification % = ";
        // 0 is printed as "none" and not as a percentage. Otherwise 10050 gives 100.5.
        if (caps.dwXMagCorrectDiscrete == 0)
            line.Line(L"none");
        else
            line.Line(caps.dwXMagCorrectDiscrete / kMagnificationScale);
        DumpResolutionLists(line, caps);
        line.Line();
    });
}
