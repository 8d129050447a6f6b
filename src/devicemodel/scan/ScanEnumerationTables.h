/*
 * Pairs the text lists of the XML bindings with the enumerations of the device model, so that the
 * text of an element can be turned into a code. With as many texts as the last value, the texts
 * stand for 1 up to that value and 0 is left for a text that is not found: a last value of 3 goes
 * with three texts.
 */
#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/scan/ScanJobTypes.h"

// Each table expects as many texts as its enumeration's last value.
namespace XVDeviceModel::ScanTables {

using XVXml::EnumerationTable;
namespace scan = XVScanXml::scan;

// An enumerator added behind the last one needs its text in the list and its name here, in the
// same change.
inline constexpr EnumerationTable kAdfOption{scan::kAdfOptionTexts, eAdfOption_Duplex};
inline constexpr EnumerationTable kAdfState{scan::kAdfStateTexts, eAdfState_Scanning};
inline constexpr EnumerationTable kBitDepth{scan::kBitDepthTexts, eBitDepth_16};
inline constexpr EnumerationTable kColorSpace{scan::kColorSpaceTexts, eColorSpace_Cyborg};
inline constexpr EnumerationTable kColorType{scan::kColorTypeTexts, eColorType_Cyborg16};
inline constexpr EnumerationTable kContentType{scan::kContentTypeTexts, eContentType_Document};
// Its texts come from the dd namespace, not from scan.
inline constexpr EnumerationTable kEnableDisable{XVScanXml::dd::kEnableDisableTexts, eEnableDisable_Disabled};
inline constexpr EnumerationTable kFormat{scan::kFormatTexts, eFormat_Png};
inline constexpr EnumerationTable kGrayRendering{scan::kGrayRenderingTexts, eGrayRendering_Blue};
inline constexpr EnumerationTable kImageOrientation{scan::kImageOrientationTexts, eImageOrientation_VerticalInvert};
inline constexpr EnumerationTable kImageTransform{scan::kImageTransformTexts, eImageTransform_BwThreshold};
inline constexpr EnumerationTable kInputSource{scan::kInputSourceTexts, eInputSource_Adf};
inline constexpr EnumerationTable kInputSourceOption{scan::kInputSourceOptionTexts,
                                                     eInputSourceOption_WidthKnownAtStart};
inline constexpr EnumerationTable kPageState{scan::kPageStateTexts, ePageState_Uploading};
inline constexpr EnumerationTable kScannerState{scan::kScannerStateTexts, eScannerState_BusyWithNonScanJob};

} // namespace XVDeviceModel::ScanTables
