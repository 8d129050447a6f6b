#pragma once

#include <cstddef>
#include <cstdint>

namespace XVImagePipeline {

inline constexpr std::size_t kBlockSide = 8;
inline constexpr std::size_t kBlockSize = kBlockSide * kBlockSide;

// The dequantised coefficients of 8 x 8 samples, row by row.
struct alignas(32) Block {
    std::int32_t values[kBlockSize] = {};
};

} // namespace XVImagePipeline
