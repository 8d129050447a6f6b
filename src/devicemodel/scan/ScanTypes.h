#pragma once

#include <windows.h>

#include <vector>

// The vocabulary of the scan documents. Each value is the position, counted from 1, of its text in the schema's
// enumeration; 0 stands for a text that is absent or not in the list.
namespace XVDeviceModel {

enum EFormat : DWORD {
    eFormat_Unknown,
    eFormat_Raw,
    eFormat_Jpeg,
    eFormat_Pdf,
    eFormat_Tiff,
    eFormat_Png,
};

enum EColorSpace : DWORD {
    eColorSpace_Unknown,
    eColorSpace_K,
    eColorSpace_Gray,
    eColorSpace_Color,
    eColorSpace_Cyborg,
};

enum EBitDepth : DWORD {
    eBitDepth_Unknown,
    eBitDepth_1,
    eBitDepth_8,
    eBitDepth_16,
};

enum EInputSource : DWORD {
    eInputSource_Unknown,
    eInputSource_Platen,
    eInputSource_Adf,
};

enum EGrayRendering : DWORD {
    eGrayRendering_Unknown,
    eGrayRendering_NTSC,
    eGrayRendering_GrayCcd,
    eGrayRendering_GrayCcdEmulated,
    eGrayRendering_Red,
    eGrayRendering_Green,
    eGrayRendering_Blue,
};

enum EContentType : DWORD {
    eContentType_Unknown,
    eContentType_Photo,
    eContentType_Document,
};

enum EColorType : DWORD {
    eColorType_Unknown,
    eColorType_K1,
    eColorType_Gray8,
    eColorType_Gray16,
    eColorType_Color8,
    eColorType_Color16,
    eColorType_Cyborg8,
    eColorType_Cyborg16,
};

enum EImageTransform : DWORD {
    eImageTransform_Unknown,
    eImageTransform_ToneMap,
    eImageTransform_Sharpening,
    eImageTransform_NoiseRemoval,
    eImageTransform_Intent,
    eImageTransform_BwHardwareDiffusion,
    eImageTransform_BwThreshold,
};

enum EInputSourceOption : DWORD {
    eInputSourceOption_Unknown,
    eInputSourceOption_Preview,
    eInputSourceOption_VerticalRealignmentMayBeNeeded,
    eInputSourceOption_HeightKnownAtEnd,
    eInputSourceOption_HeightKnownAtStart,
    eInputSourceOption_WidthKnownAtEnd,
    eInputSourceOption_WidthKnownAtStart,
};

enum EAdfOption : DWORD {
    eAdfOption_Unknown,
    eAdfOption_DetectPaperLoaded,
    eAdfOption_SelectSinglePage,
    eAdfOption_Duplex,
};

// One resolution that an input source offers.
struct ResolutionEntry {
    DWORD xResolution = 0;
    DWORD yResolution = 0;
    DWORD numCcd = 0;
    std::vector<EColorType> colorTypes;

    bool operator==(const ResolutionEntry&) const = default;
};

// What the device can do in one colour type.
struct ColorEntry {
    EColorType colorType = eColorType_Unknown;
    std::vector<EFormat> formats;
    std::vector<EImageTransform> imageTransforms;
    std::vector<EGrayRendering> grayRenderings;

    bool operator==(const ColorEntry&) const = default;
};

} // namespace XVDeviceModel
