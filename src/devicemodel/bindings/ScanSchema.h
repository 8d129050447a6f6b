/*
 * Offers typed views of a scanner's capabilities, scan settings, job pages and status, with the
 * text lists for their enumerated elements. A view holds only a node, and its accessors combine
 * that node with kScan and an element name into a TMember. Views chain downwards, as from
 * CScanCaps through Platen().First() and InputSourceCaps().First() to MaxWidth(). An absent level
 * gives a view with no node, so one Exists() at the end covers the whole path.
 */
#pragma once

#include "devicemodel/bindings/TypeBase.h"

#include <string_view>

namespace XVScanXml::dd {

// An EnumerationTable over this list gives enabled 1 and disabled 2; both are non-zero, so the
// code cannot serve as a boolean.
inline constexpr std::wstring_view kEnableDisableTexts[] = {L"enabled", L"disabled"};

} // namespace XVScanXml::dd

namespace XVScanXml::scan {

// A type joins a colour space and a bit depth, which CScanSettings keeps in two elements: Color8
// is code 4 here, but Color is 3 in kColorSpaceTexts and 8 is 2 in kBitDepthTexts.
inline constexpr std::wstring_view kColorTypeTexts[] = {L"K1",      L"Gray8",   L"Gray16",  L"Color8",
                                                        L"Color16", L"Cyborg8", L"Cyborg16"};
inline constexpr std::wstring_view kFormatTexts[] = {L"Raw", L"Jpeg", L"Pdf", L"Tiff", L"Png"};
inline constexpr std::wstring_view kImageTransformTexts[] = {L"ToneMap", L"Sharpening",          L"NoiseRemoval",
                                                             L"Intent",  L"BwHardwareDiffusion", L"BwThreshold"};
inline constexpr std::wstring_view kGrayRenderingTexts[] = {L"NTSC", L"GrayCcd", L"GrayCcdEmulated",
                                                            L"Red",  L"Green",   L"Blue"};
inline constexpr std::wstring_view kInputSourceOptionTexts[] = {L"Preview",          L"VerticalRealignmentMayBeNeeded",
                                                                L"HeightKnownAtEnd", L"HeightKnownAtStart",
                                                                L"WidthKnownAtEnd",  L"WidthKnownAtStart"};
inline constexpr std::wstring_view kAdfOptionTexts[] = {L"DetectPaperLoaded", L"SelectSinglePage", L"Duplex"};
inline constexpr std::wstring_view kColorSpaceTexts[] = {L"K", L"Gray", L"Color", L"Cyborg"};
// A code is not the depth: 8 has code 2 and 16 has code 3. GetInteger() on the BitDepth element
// gives the depth itself.
inline constexpr std::wstring_view kBitDepthTexts[] = {L"1", L"8", L"16"};
inline constexpr std::wstring_view kInputSourceTexts[] = {L"Platen", L"Adf"};
inline constexpr std::wstring_view kContentTypeTexts[] = {L"Photo", L"Document"};
// The order is not that of progress: UploadCompleted is 5 and Uploading 6, so compare codes for
// equality, not by size.
inline constexpr std::wstring_view kPageStateTexts[] = {L"CanceledByClient", L"CanceledByDevice", L"PreparingScan",
                                                        L"ReadyToUpload",    L"UploadCompleted",  L"Uploading"};
inline constexpr std::wstring_view kImageOrientationTexts[] = {L"Normal", L"Rotated180", L"RowMirror",
                                                               L"VerticalInvert"};
// The busy states do not form one range: BusyWithScanJob is 2, calibration and the failures take 3
// to 6, and the other busy states 7 to 10.
inline constexpr std::wstring_view kScannerStateTexts[] = {
    L"Idle",     L"BusyWithScanJob",  L"Calibrating",     L"CalibrationFailure", L"MotorFailure",
    L"AdfError", L"BusyWithPrintJob", L"BusyWithCopyJob", L"BusyWithFaxJob",     L"BusyWithNonScanJob"};
inline constexpr std::wstring_view kAdfStateTexts[] = {L"CoverOpen",    L"Empty",       L"Loaded",  L"Jammed",
                                                       L"FeedingPaper", L"PickFailure", L"Scanning"};

// Capabilities

struct CDeviceCapsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ModelName() const { return Member(XVXml::kScan, L"ModelName"); }
};

// All() gives the Format children in document order, and an empty vector if there are none or if
// the Formats element itself is absent. First() sees just the first of them.
struct CFormatsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto Format() const { return Member(XVXml::kScan, L"Format"); }
};

struct CImageTransformsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ImageTransform() const { return Member(XVXml::kScan, L"ImageTransform"); }
};

struct CGrayRenderingsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto GrayRendering() const { return Member(XVXml::kScan, L"GrayRendering"); }
};

// ColorType also occurs below CResolution, so its text can link a resolution to the entry with
// that type's formats and transforms.
struct CColorEntry : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ColorType() const { return Member(XVXml::kScan, L"ColorType"); }
    auto Formats() const { return Member<CFormatsType>(XVXml::kScan, L"Formats"); }
    auto ImageTransforms() const { return Member<CImageTransformsType>(XVXml::kScan, L"ImageTransforms"); }
    auto GrayRenderings() const { return Member<CGrayRenderingsType>(XVXml::kScan, L"GrayRenderings"); }
};

struct CColorEntriesType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ColorEntry() const { return Member<CColorEntry>(XVXml::kScan, L"ColorEntry"); }
};

struct CColorTypesType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ColorType() const { return Member(XVXml::kScan, L"ColorType"); }
};

struct CResolution : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto XResolution() const { return Member(XVXml::kScan, L"XResolution"); }
    auto YResolution() const { return Member(XVXml::kScan, L"YResolution"); }
    auto NumCcd() const { return Member(XVXml::kScan, L"NumCcd"); }
    auto ColorTypes() const { return Member<CColorTypesType>(XVXml::kScan, L"ColorTypes"); }
};

struct CSupportedResolutionsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto Resolution() const { return Member<CResolution>(XVXml::kScan, L"Resolution"); }
};

struct CInputSourceOptionsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto InputSourceOption() const { return Member(XVXml::kScan, L"InputSourceOption"); }
};

// Serves both the platen and the feeder, so code written for one works on the other. GetInteger()
// on a limit accepts 2550 but raises CXmlException for an empty text or for 8.5.
struct CInputSourceCaps : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto MinWidth() const { return Member(XVXml::kScan, L"MinWidth"); }
    auto MinHeight() const { return Member(XVXml::kScan, L"MinHeight"); }
    auto MaxWidth() const { return Member(XVXml::kScan, L"MaxWidth"); }
    auto MaxHeight() const { return Member(XVXml::kScan, L"MaxHeight"); }
    auto MinResolution() const { return Member(XVXml::kScan, L"MinResolution"); }
    auto MaxOpticalXResolution() const { return Member(XVXml::kScan, L"MaxOpticalXResolution"); }
    auto MaxOpticalYResolution() const { return Member(XVXml::kScan, L"MaxOpticalYResolution"); }
    auto SupportedResolutions() const
    {
        return Member<CSupportedResolutionsType>(XVXml::kScan, L"SupportedResolutions");
    }
    auto InputSourceOptions() const { return Member<CInputSourceOptionsType>(XVXml::kScan, L"InputSourceOptions"); }
};

struct CPlatenType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto InputSourceCaps() const { return Member<CInputSourceCaps>(XVXml::kScan, L"InputSourceCaps"); }
};

// The duplexer has its own maximum size; MaxWidth and MaxHeight of the feeder are in CAdfType's
// InputSourceCaps.
struct CAdfDuplexerType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto AdfDuplexMaxWidth() const { return Member(XVXml::kScan, L"AdfDuplexMaxWidth"); }
    auto AdfDuplexMaxHeight() const { return Member(XVXml::kScan, L"AdfDuplexMaxHeight"); }
};

struct CAdfOptionsType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto AdfOption() const { return Member(XVXml::kScan, L"AdfOption"); }
};

struct CAdfType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto InputSourceCaps() const { return Member<CInputSourceCaps>(XVXml::kScan, L"InputSourceCaps"); }
    auto FeederCapacity() const { return Member(XVXml::kScan, L"FeederCapacity"); }
    auto AdfDuplexer() const { return Member<CAdfDuplexerType>(XVXml::kScan, L"AdfDuplexer"); }
    auto AdfOptions() const { return Member<CAdfOptionsType>(XVXml::kScan, L"AdfOptions"); }
};

// Wrapping checks nothing: the constructor stores whatever node it is given, and on a wrong
// element the members simply seem absent. Platen().Exists() and Adf().Exists() tell which sources
// the document describes.
struct CScanCaps : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto DeviceCaps() const { return Member<CDeviceCapsType>(XVXml::kScan, L"DeviceCaps"); }
    auto ColorEntries() const { return Member<CColorEntriesType>(XVXml::kScan, L"ColorEntries"); }
    auto Platen() const { return Member<CPlatenType>(XVXml::kScan, L"Platen"); }
    auto Adf() const { return Member<CAdfType>(XVXml::kScan, L"Adf"); }
};

// Settings

struct CToneMapType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto Gamma() const { return Member(XVXml::kScan, L"Gamma"); }
    auto Brightness() const { return Member(XVXml::kScan, L"Brightness"); }
    auto Contrast() const { return Member(XVXml::kScan, L"Contrast"); }
    // The spelling is part of the lookup: a child named Highlight would not be found.
    auto Highlite() const { return Member(XVXml::kScan, L"Highlite"); }
    auto Shadow() const { return Member(XVXml::kScan, L"Shadow"); }
    auto Threshold() const { return Member(XVXml::kScan, L"Threshold"); }
};

// Width().Append().SetInteger(2550) adds a Width element with the text 2550. The order of such
// calls becomes the order in the document. Append() does not look for an existing element: a
// second call adds a duplicate, and First() keeps returning the older, so change a present value
// through First().
struct CScanSettings : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto XResolution() const { return Member(XVXml::kScan, L"XResolution"); }
    auto YResolution() const { return Member(XVXml::kScan, L"YResolution"); }
    auto XStart() const { return Member(XVXml::kScan, L"XStart"); }
    auto YStart() const { return Member(XVXml::kScan, L"YStart"); }
    auto Width() const { return Member(XVXml::kScan, L"Width"); }
    auto Height() const { return Member(XVXml::kScan, L"Height"); }
    auto Format() const { return Member(XVXml::kScan, L"Format"); }
    auto CompressionQFactor() const { return Member(XVXml::kScan, L"CompressionQFactor"); }
    auto ColorSpace() const { return Member(XVXml::kScan, L"ColorSpace"); }
    auto BitDepth() const { return Member(XVXml::kScan, L"BitDepth"); }
    auto InputSource() const { return Member(XVXml::kScan, L"InputSource"); }
    auto AdfOptions() const { return Member<CAdfOptionsType>(XVXml::kScan, L"AdfOptions"); }
    auto GrayRendering() const { return Member(XVXml::kScan, L"GrayRendering"); }
    // Append the container once and keep the returned view for its children; calling
    // ToneMap().Append() for each child would make several ToneMap elements.
    auto ToneMap() const { return Member<CToneMapType>(XVXml::kScan, L"ToneMap"); }
    auto SharpeningLevel() const { return Member(XVXml::kScan, L"SharpeningLevel"); }
    auto NoiseRemoval() const { return Member(XVXml::kScan, L"NoiseRemoval"); }
    auto ContentType() const { return Member(XVXml::kScan, L"ContentType"); }
};

// Jobs and status

struct CBufferInfo : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ScanSettings() const { return Member<CScanSettings>(XVXml::kScan, L"ScanSettings"); }
    // Separate from Width and Height inside ScanSettings, so the two pairs can differ.
    auto ImageWidth() const { return Member(XVXml::kScan, L"ImageWidth"); }
    auto ImageHeight() const { return Member(XVXml::kScan, L"ImageHeight"); }
    auto BytesPerLine() const { return Member(XVXml::kScan, L"BytesPerLine"); }
    auto Cooked() const { return Member(XVXml::kScan, L"Cooked"); }
};

// Shares PageNumber and PageState with CPostScanPageType; the buffer, the URL and the orientation
// are here only, TotalLines there only.
struct CPreScanPageType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto PageNumber() const { return Member(XVXml::kScan, L"PageNumber"); }
    auto PageState() const { return Member(XVXml::kScan, L"PageState"); }
    auto BufferInfo() const { return Member<CBufferInfo>(XVXml::kScan, L"BufferInfo"); }
    // Names are compared with case: URL is in capitals here, but a job's member is JobUrl.
    auto BinaryURL() const { return Member(XVXml::kScan, L"BinaryURL"); }
    auto ImageOrientation() const { return Member(XVXml::kScan, L"ImageOrientation"); }
};

struct CPostScanPageType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto PageNumber() const { return Member(XVXml::kScan, L"PageNumber"); }
    auto PageState() const { return Member(XVXml::kScan, L"PageState"); }
    auto TotalLines() const { return Member(XVXml::kScan, L"TotalLines"); }
};

// Never a document of its own: the device puts it among the children of a job.
struct CScanJob : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto PostScanPage() const { return Member<CPostScanPageType>(XVXml::kScan, L"PostScanPage"); }
    auto PreScanPage() const { return Member<CPreScanPageType>(XVXml::kScan, L"PreScanPage"); }
};

// Without an AdfState element, AdfState().First().GetText() raises CXmlException, so use Find() if
// it may be missing.
struct CScanStatusType : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ScannerState() const { return Member(XVXml::kScan, L"ScannerState"); }
    auto AdfState() const { return Member(XVXml::kScan, L"AdfState"); }
};

} // namespace XVScanXml::scan
