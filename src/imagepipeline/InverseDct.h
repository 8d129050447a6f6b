#pragma once

#include "imagepipeline/Block.h"

namespace XVImagePipeline {

// The transform's results carry five bits of fraction. The bias undoes the level shift and rounds.
inline constexpr int kSampleFractionBits = 5;
inline constexpr std::uint32_t kSampleBias = 0x1010;

// The multipliers have 13 bits of fraction.
inline constexpr int kDctFractionBits = 13;
inline constexpr std::uint32_t kDctRounding = 1U << (kDctFractionBits - 1);

// One dimension of the Arai-Agui-Nakajima inverse DCT, whose remaining factors are part of the quantisation tables.
// `Lanes` is one unsigned 32-bit number or a vector of them, so that garbled input wraps round in the same way in
// every version. `multiply` takes the low 16 bits of each lane as a signed number and rounds the product.
template <typename Lanes, typename Multiply>
[[gnu::always_inline]] inline void InverseDctStep(Lanes (&x)[kBlockSide], Multiply multiply)
{
    constexpr std::int16_t k1_414214 = 11585;
    constexpr std::int16_t k0_765367 = 6270;
    constexpr std::int16_t k1_082392 = 8867;
    constexpr std::int16_t k2_613126 = 21407;

    const Lanes a0 = x[0] + x[4];
    const Lanes a1 = x[0] - x[4];
    const Lanes a2 = x[2] + x[6];
    const Lanes a3 = multiply(x[2] - x[6], k1_414214) - a2;
    const Lanes e0 = a0 + a2;
    const Lanes e1 = a1 + a3;
    const Lanes e2 = a1 - a3;
    const Lanes e3 = a0 - a2;

    const Lanes b0 = x[1] + x[7];
    const Lanes b1 = x[1] - x[7];
    const Lanes b2 = x[5] + x[3];
    const Lanes b3 = x[5] - x[3];
    const Lanes k = multiply(b3 - b1, k0_765367);
    const Lanes o7 = b0 + b2;
    const Lanes o6 = multiply(b1, k1_082392) - o7 - k;
    const Lanes o5 = multiply(b0 - b2, k1_414214) - o6;
    const Lanes o4 = k + o5 - multiply(b3, k2_613126);

    x[0] = e0 + o7;
    x[1] = e1 + o6;
    x[2] = e2 + o5;
    x[3] = e3 - o4;
    x[4] = e3 + o4;
    x[5] = e2 - o5;
    x[6] = e1 - o6;
    x[7] = e0 - o7;
}

} // namespace XVImagePipeline
