// Built with SSSE3 enabled: use nothing here that the rest of the library may instantiate too.

#include "imagepipeline/InverseDct.h"
#include "imagepipeline/VectorRowKernels.h"

#include <tmmintrin.h>

namespace XVImagePipeline {

namespace {

using Words = std::int16_t __attribute__((vector_size(16)));
using Lanes = std::uint32_t __attribute__((vector_size(16)));

template <typename Vector>
__m128i Raw(Vector vector)
{
    return reinterpret_cast<__m128i>(vector);
}

Words AsWords(__m128i vector)
{
    return reinterpret_cast<Words>(vector);
}

Lanes AsLanes(__m128i vector)
{
    return reinterpret_cast<Lanes>(vector);
}

// Gives TVectorRowKernels the same operations as the AVX2 set, on 16 bytes. A vector is a single
// 128-bit half here, so shuffles, unpacks and packs see all of it.
struct Ssse3 {
    using Vector = Words;

    static Words Load(const std::uint8_t* bytes)
    {
        return AsWords(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }

    static Words LoadDoubled(const std::uint8_t* bytes)
    {
        // Loads only 8 bytes, since doubling fills the vector: a, b, c becomes a, a, b, b, c, c. A
        // full load would read past what is used.
        const __m128i half = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        return AsWords(_mm_unpacklo_epi8(half, half));
    }

    // With one half there is no second place to load from or store to, so the distance exists only
    // to fit the common interface.
    static Words LoadLanes(const std::uint8_t* bytes, std::size_t /*distance*/) { return Load(bytes); }

    static void StoreLanes(Words vector, std::uint8_t* bytes, std::size_t /*distance*/)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), Raw(vector));
    }

    static Words Shuffle(Words bytes, Words pattern) { return AsWords(_mm_shuffle_epi8(Raw(bytes), Raw(pattern))); }
    // The zero vector supplies the upper bytes, so samples stay unsigned: 200 widens to 200, not
    // to -56.
    static Words WidenLow(Words bytes) { return AsWords(_mm_unpacklo_epi8(Raw(bytes), _mm_setzero_si128())); }
    static Words WidenHigh(Words bytes) { return AsWords(_mm_unpackhi_epi8(Raw(bytes), _mm_setzero_si128())); }
    // Words below 0 become 0 and words above 255 become 255, with the bytes of low first.
    static Words Narrow(Words low, Words high) { return AsWords(_mm_packus_epi16(Raw(low), Raw(high))); }

    // x * factor / 2^15, rounded.
    static Words MultiplyRounded(Words x, std::int16_t factor)
    {
        return AsWords(_mm_mulhrs_epi16(Raw(x), _mm_set1_epi16(factor)));
    }

    // x * factor / 2^16, truncated towards zero.
    static Words MultiplyTruncated(Words x, std::uint16_t factor)
    {
        // Takes the high half of an unsigned product of magnitudes, then restores the sign, so x
        // and -x give results of equal size: 5 and -5 with factor 0x8000 give 2 and -2. The cast
        // to short only changes the type; the bits are read as unsigned again.
        const __m128i size = _mm_mulhi_epu16(_mm_abs_epi16(Raw(x)), _mm_set1_epi16(static_cast<short>(factor)));
        return AsWords(_mm_sign_epi16(size, Raw(x)));
    }
};

constexpr std::size_t kHalfSide = kBlockSide / 2;

// The high half of each lane meets a factor of 0.
constexpr auto kMultiply = [](Lanes x, std::int16_t factor) {
    // Each lane's low 16 bits are read as a signed number, so a value outside -32768 to 32767
    // would lose its upper part. Factors must not be negative, or the upper half would add to the
    // product.
    const Lanes product = AsLanes(_mm_madd_epi16(Raw(x), _mm_set1_epi32(factor)));
    return AsLanes(_mm_srai_epi32(Raw(product + kDctRounding), kDctFractionBits));
};

[[gnu::always_inline]] inline void Transpose4x4(const Lanes* in, Lanes* out)
{
    // Interleaving pairs of 32-bit lanes and then pairs of 64-bit ones makes out[i] hold lane i of
    // in[0] to in[3].
    const __m128i low01 = _mm_unpacklo_epi32(Raw(in[0]), Raw(in[1]));
    const __m128i high01 = _mm_unpackhi_epi32(Raw(in[0]), Raw(in[1]));
    const __m128i low23 = _mm_unpacklo_epi32(Raw(in[2]), Raw(in[3]));
    const __m128i high23 = _mm_unpackhi_epi32(Raw(in[2]), Raw(in[3]));
    out[0] = AsLanes(_mm_unpacklo_epi64(low01, low23));
    out[1] = AsLanes(_mm_unpackhi_epi64(low01, low23));
    out[2] = AsLanes(_mm_unpacklo_epi64(high01, high23));
    out[3] = AsLanes(_mm_unpackhi_epi64(high01, high23));
}

// Four columns of four rows become bytes, row by row.
[[gnu::always_inline]] inline __m128i ToSamples(const Lanes* columns)
{
    // The shift removes the fraction, and the two saturating packs bring each result into 0 to
    // 255.
    const auto pack = [columns](std::size_t x) {
        return _mm_packs_epi32(_mm_srai_epi32(Raw(columns[x]), kSampleFractionBits),
                               _mm_srai_epi32(Raw(columns[x + 1]), kSampleFractionBits));
    };
    // The packed bytes stand column by column; taking every fourth one puts the four samples of a
    // row side by side.
    const __m128i transpose = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm_shuffle_epi8(_mm_packus_epi16(pack(0), pack(2)), transpose);
}

void StoreTwoRows(__m128i rows, std::uint8_t* samples, std::size_t stride)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples), rows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + stride), _mm_unpackhi_epi64(rows, rows));
}

void StoreBlock(Block& block, std::uint8_t* samples, std::size_t stride)
{
    // A vector holds four lanes, so an 8 x 8 block is worked in halves: the first pass by four
    // columns at a time, the second by four rows.
    Lanes halves[2][kBlockSide]; // the upper and the lower four rows, column by column
#pragma GCC unroll 2
    for (std::size_t x = 0; x < kBlockSide; x += kHalfSide) {
        Lanes rows[kBlockSide];
#pragma GCC unroll 8
        for (std::size_t y = 0; y < kBlockSide; ++y) {
            auto* values = reinterpret_cast<__m128i*>(&block.values[y * kBlockSide + x]);
            rows[y] = AsLanes(_mm_loadu_si128(values));
            // Clearing goes with loading, and the two rounds of the outer loop together cover each
            // row.
            _mm_storeu_si128(values, _mm_setzero_si128());
        }
        InverseDctStep(rows, kMultiply);
        // Turns the result for the second pass. When x is 4, halves[0][4] to halves[0][7] receive
        // columns 4 to 7 of rows 0 to 3, and halves[1] the same columns of rows 4 to 7.
        Transpose4x4(&rows[0], &halves[0][x]);
        Transpose4x4(&rows[kHalfSide], &halves[1][x]);
    }

#pragma GCC unroll 2
    // Starts only when both rounds above are done, because each half needs all eight columns.
    for (std::size_t y = 0; y < kBlockSide; y += kHalfSide) {
        auto& columns = halves[y / kHalfSide];
        columns[0] += kSampleBias; // reaches every result unchanged
        InverseDctStep(columns, kMultiply);
        const __m128i left = ToSamples(&columns[0]);
        const __m128i right = ToSamples(&columns[kHalfSide]);
        // The low unpack joins left and right for rows y and y + 1, the high one for y + 2 and y +
        // 3; in the second round these are rows 4 to 7.
        StoreTwoRows(_mm_unpacklo_epi32(left, right), samples + y * stride, stride);
        StoreTwoRows(_mm_unpackhi_epi32(left, right), samples + (y + 2) * stride, stride);
    }
}

using Rows = TVectorRowKernels<Ssse3>;

} // namespace

// The table is a compile-time constant, so no code built for SSSE3 runs at start-up to fill it.
constinit const Kernels kSsse3Kernels{StoreBlock, Rows::Interleave<1>, Rows::Interleave<2>, Rows::YCbCrToRgb};

} // namespace XVImagePipeline
