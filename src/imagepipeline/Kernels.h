#pragma once

#include "imagepipeline/Block.h"

namespace XVImagePipeline {

// The loops in which the pixels' time goes. There is a set for each generation of processors; all give the same bytes
// for any input and touch nothing beyond the pixels asked for. Input and output may not overlap.
struct Kernels {
    using StoreBlock = void (*)(Block& block, std::uint8_t* samples, std::size_t stride);
    using Interleave = void (*)(const std::uint8_t* first, const std::uint8_t* second, const std::uint8_t* third,
                                std::uint8_t* out, std::size_t pixels);
    using ConvertPixels = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

    StoreBlock storeBlock;           // the inverse DCT; clears the block
    Interleave interleave;           // three rows of samples into one of 3-byte pixels
    Interleave interleaveHalfChroma; // the same, with each sample of the second and third row serving two pixels
    ConvertPixels yCbCrToRgb;
};

extern const Kernels kPlainKernels; // the reference
extern const Kernels kSsse3Kernels; // only where HasSsse3
extern const Kernels kAvx2Kernels;  // only where HasAvx2

bool HasSsse3();
bool HasAvx2();

const Kernels& FastestKernels();

} // namespace XVImagePipeline
