#pragma once

#include "imagepipeline/Transform.h"

#include <memory>
#include <vector>

namespace XVImagePipeline {

// A chain of transforms through which one image flows. The caller pushes bytes in and pulls bytes out in pieces of any
// size. Add the transforms, give the default traits, then call ipConvert until it answers anything but 0.
// One thread at a time.
class CImagePipe {
public:
    // Null is ignored. Throws std::bad_alloc.
    void AddTransform(std::unique_ptr<CTransform> transform);

    // Describes the input until its header says otherwise. A resolution below kOneDpi counts as whole dots per inch.
    Status ipSetDefaultInputTraits(const ImageTraits* traits);

    // Either pointer may be null. IP_ERROR until the header has been read. After IP_DONE, lNumRows is the rows counted.
    Status ipGetImageTraits(ImageTraits* inTraits, ImageTraits* outTraits) const;

    // A null `in` says that the input has ended; a null `out` discards the output. Answers
    //   0                 when it wants more input or more output space,
    //   IP_DONE           when the whole image has been delivered,
    //   IP_INPUT_OVERRUN  when the input ended before the last row of an image of known height,
    //   IP_ERROR          on any other failure.
    Status ipConvert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes, BYTE* out,
                     DWORD* outUsed, DWORD* outThisPos);

private:
    std::vector<std::unique_ptr<CTransform>> m_chain;
};

} // namespace XVImagePipeline
