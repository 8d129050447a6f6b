#pragma once

#include "imagepipeline/Platform.h"

namespace XVImagePipeline {

// One dot per inch in the 16.16 fixed point of the resolution words.
inline constexpr LONG kOneDpi = 0x10000;
inline constexpr LONG kUnknownRows = -1;

// Describes the image that enters or leaves a transform.
struct ImageTraits {
    LONG lNumCols = 0;
    LONG lBitsPerPixel = 0;
    LONG lNumComponents = 0;
    LONG lXResolution = 0;
    LONG lYResolution = 0;
    LONG lNumRows = 0; // or kUnknownRows
    LONG lSpare1 = 0;
    LONG lSpare2 = 0;
    LONG lUseDNLHeight = 0; // 1: the JPEG DNL marker or the end of the data gives the row count, not the frame header

    bool operator==(const ImageTraits&) const = default;
};

} // namespace XVImagePipeline
