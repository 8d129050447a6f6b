#pragma once

#include "imagepipeline/Kernels.h"

namespace XVImagePipeline {

// The row kernels, written once for vectors of any number of 16-byte lanes; each lane works on 16 pixels of its own.
// `Isa` supplies the vector types and instructions. It must have internal linkage, so that the linker cannot offer
// code built for a newer processor to the rest of the library.
template <typename Isa>
class TVectorRowKernels {
public:
    template <std::size_t PixelsPerChroma>
    static void Interleave(const std::uint8_t* first, const std::uint8_t* second, const std::uint8_t* third,
                           std::uint8_t* out, std::size_t pixels)
    {
        const auto loadChroma = [](const std::uint8_t* samples) {
            return PixelsPerChroma == 1 ? Isa::Load(samples) : Isa::LoadDoubled(samples);
        };

        for (; pixels >= kPixels; pixels -= kPixels) {
            StorePixels({Isa::Load(first), loadChroma(second), loadChroma(third)}, out);
            first += kPixels;
            second += kPixels / PixelsPerChroma;
            third += kPixels / PixelsPerChroma;
            out += kPixels * kChannels;
        }
        const auto rest = PixelsPerChroma == 1 ? kPlainKernels.interleave : kPlainKernels.interleaveHalfChroma;
        rest(first, second, third, out, pixels);
    }

    static void YCbCrToRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
    {
        for (; pixels >= kPixels; pixels -= kPixels, in += kPixels * kChannels, out += kPixels * kChannels) {
            const auto [y, cb, cr] = LoadPixels(in);
            const Triple low = ToRgb(Isa::WidenLow(y), Isa::WidenLow(cb), Isa::WidenLow(cr));
            const Triple high = ToRgb(Isa::WidenHigh(y), Isa::WidenHigh(cb), Isa::WidenHigh(cr));
            StorePixels({Isa::Narrow(low.a, high.a), Isa::Narrow(low.b, high.b), Isa::Narrow(low.c, high.c)}, out);
        }
        kPlainKernels.yCbCrToRgb(in, out, pixels);
    }

private:
    using Vector = typename Isa::Vector; // of signed 16-bit words, also where it holds bytes

    static constexpr std::size_t kChannels = 3;
    static constexpr std::size_t kLaneBytes = 16;
    static constexpr std::size_t kPixels = sizeof(Vector);

    struct Triple {
        Vector a, b, c;
    };

    // Shuffle patterns between the three channels of 16 pixels and the three thirds of their 48 interleaved bytes.
    struct Patterns {
        std::uint8_t toChannel[kChannels][kChannels][kPixels]; // [channel][third]
        std::uint8_t toThird[kChannels][kChannels][kPixels];   // [third][channel]
    };

    static constexpr Patterns kPatterns = [] {
        constexpr std::uint8_t kZero = 0x80;
        Patterns patterns{};
        for (std::size_t i = 0; i < kPixels; ++i) {
            for (std::size_t channel = 0; channel < kChannels; ++channel) {
                for (std::size_t third = 0; third < kChannels; ++third) {
                    const std::size_t source = i % kLaneBytes * kChannels + channel;
                    const std::size_t target = third * kLaneBytes + i % kLaneBytes;
                    patterns.toChannel[channel][third][i] =
                        source / kLaneBytes == third ? static_cast<std::uint8_t>(source % kLaneBytes) : kZero;
                    patterns.toThird[third][channel][i] =
                        target % kChannels == channel ? static_cast<std::uint8_t>(target / kChannels) : kZero;
                }
            }
        }
        return patterns;
    }();

    [[gnu::always_inline]] static Vector Gather(const Triple& from, const std::uint8_t (&pattern)[kChannels][kPixels])
    {
        return Isa::Shuffle(from.a, Isa::Load(pattern[0])) | Isa::Shuffle(from.b, Isa::Load(pattern[1])) |
               Isa::Shuffle(from.c, Isa::Load(pattern[2]));
    }

    [[gnu::always_inline]] static Triple LoadPixels(const std::uint8_t* in)
    {
        const auto load = [in](std::size_t third) {
            return Isa::LoadLanes(in + third * kLaneBytes, kChannels * kLaneBytes);
        };
        const Triple thirds{load(0), load(1), load(2)};
        return {Gather(thirds, kPatterns.toChannel[0]), Gather(thirds, kPatterns.toChannel[1]),
                Gather(thirds, kPatterns.toChannel[2])};
    }

    [[gnu::always_inline]] static void StorePixels(const Triple& channels, std::uint8_t* out)
    {
#pragma GCC unroll 3
        for (std::size_t third = 0; third < kChannels; ++third)
            Isa::StoreLanes(Gather(channels, kPatterns.toThird[third]), out + third * kLaneBytes,
                            kChannels * kLaneBytes);
    }

    // These factors reproduce every entry of the plain version's tables.
    [[gnu::always_inline]] static Triple ToRgb(Vector y, Vector cb, Vector cr)
    {
        constexpr std::int16_t kCrToRed = 13090;    // (1.39946 - 1) * 2^15
        constexpr std::int16_t kCbToBlue = 25311;   // (1.77243 - 1) * 2^15
        constexpr std::uint16_t kCbToGreen = 22559; // 0.344228 * 2^16
        constexpr std::uint16_t kCrToGreen = 47002; // 0.717202 * 2^16
        constexpr std::int16_t kNeutral = 128;

        cb -= kNeutral;
        cr -= kNeutral;
        const Vector green =
            8 - Isa::MultiplyTruncated(cb * 16, kCbToGreen) - Isa::MultiplyTruncated(cr * 16, kCrToGreen);
        return {y + cr + Isa::MultiplyRounded(cr, kCrToRed), y + (green >> 4),
                y + cb + Isa::MultiplyRounded(cb, kCbToBlue)};
    }
};

} // namespace XVImagePipeline
