// Built with AVX2 enabled: use nothing here that the rest of the library may instantiate too.

#include "imagepipeline/InverseDct.h"
#include "imagepipeline/VectorRowKernels.h"

#include <immintrin.h>

namespace XVImagePipeline {

namespace {

using Words = std::int16_t __attribute__((vector_size(32)));
using Lanes = std::uint32_t __attribute__((vector_size(32)));

// Reinterprets the bits and converts no values, as do AsWords and AsLanes.
template <typename Vector>
__m256i Raw(Vector vector)
{
    return reinterpret_cast<__m256i>(vector);
}

Words AsWords(__m256i vector)
{
    return reinterpret_cast<Words>(vector);
}

Lanes AsLanes(__m256i vector)
{
    return reinterpret_cast<Lanes>(vector);
}

// The operations from which TVectorRowKernels builds its row loops. Most AVX2 byte instructions
// work on the two 128-bit halves separately, and that shapes the loads, stores and shuffles here.
struct Avx2 {
    using Vector = Words;

    static Words Load(const std::uint8_t* bytes)
    {
        return AsWords(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)));
    }

    static Words LoadDoubled(const std::uint8_t* bytes)
    {
        // Reads 16 bytes and widens them in order across both halves, which an unpack would not
        // do. Or-ing in the shifted copy then doubles each: 0x5A becomes 0x5A5A.
        const __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
        return AsWords(words | _mm256_slli_epi16(words, 8));
    }

    static Words LoadLanes(const std::uint8_t* bytes, std::size_t distance)
    {
        // The lower half comes from bytes and the upper from bytes + distance, so each half can
        // start where its own shuffle needs it. Exactly 16 bytes are read at each place.
        return AsWords(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(bytes + distance),
                                           reinterpret_cast<const __m128i*>(bytes)));
    }

    static void StoreLanes(Words vector, std::uint8_t* bytes, std::size_t distance)
    {
        _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(bytes + distance), reinterpret_cast<__m128i*>(bytes),
                             Raw(vector));
    }

    // An index reaches only the 16 bytes of its own half, and a pattern byte with its top bit set
    // gives 0.
    static Words Shuffle(Words bytes, Words pattern) { return AsWords(_mm256_shuffle_epi8(Raw(bytes), Raw(pattern))); }
    // WidenLow and WidenHigh take the low and high 8 bytes of each half, not of the whole vector.
    // Narrow packs by halves too, so narrowing the two results puts the bytes back in their order.
    static Words WidenLow(Words bytes) { return AsWords(_mm256_unpacklo_epi8(Raw(bytes), _mm256_setzero_si256())); }
    static Words WidenHigh(Words bytes) { return AsWords(_mm256_unpackhi_epi8(Raw(bytes), _mm256_setzero_si256())); }
    // Saturates to a byte: -5 becomes 0 and 300 becomes 255.
    static Words Narrow(Words low, Words high) { return AsWords(_mm256_packus_epi16(Raw(low), Raw(high))); }

    // x * factor / 2^15, rounded.
    static Words MultiplyRounded(Words x, std::int16_t factor)
    {
        return AsWords(_mm256_mulhrs_epi16(Raw(x), _mm256_set1_epi16(factor)));
    }

    // x * factor / 2^16, truncated towards zero.
    static Words MultiplyTruncated(Words x, std::uint16_t factor)
    {
        // The factor is unsigned and x signed, so the magnitudes are multiplied and the sign is
        // put back afterwards. For x = -3 and factor 0x8000 this gives -1, where a plain
        // arithmetic shift would give -2.
        const __m256i size =
            _mm256_mulhi_epu16(_mm256_abs_epi16(Raw(x)), _mm256_set1_epi16(static_cast<short>(factor)));
        return AsWords(_mm256_sign_epi16(size, Raw(x)));
    }
};

constexpr std::size_t kHalfSide = kBlockSide / 2;

// The high half of each lane meets a factor of 0.
constexpr auto kMultiply = [](Lanes x, std::int16_t factor) {
    // Only the low 16 bits of a lane are multiplied, as a signed number, so x must fit in 16 bits.
    // The factor must not be negative: its sign extension would fill the upper half with ones.
    const Lanes product = AsLanes(_mm256_madd_epi16(Raw(x), _mm256_set1_epi32(factor)));
    return AsLanes(_mm256_srai_epi32(Raw(product + kDctRounding), kDctFractionBits));
};

[[gnu::always_inline]] inline void Transpose(Lanes (&x)[kBlockSide])
{
    constexpr int kLowHalves = 0x20;
    constexpr int kHighHalves = 0x31;

    // Both loops need this buffer: all eight inputs are read before the first of them is
    // overwritten.
    __m256i quarters[kBlockSide]; // the four 4 x 4 quarters, each transposed where it stands
#pragma GCC unroll 2
    for (std::size_t i = 0; i < kBlockSide; i += kHalfSide) {
        const __m256i low01 = _mm256_unpacklo_epi32(Raw(x[i]), Raw(x[i + 1]));
        const __m256i high01 = _mm256_unpackhi_epi32(Raw(x[i]), Raw(x[i + 1]));
        const __m256i low23 = _mm256_unpacklo_epi32(Raw(x[i + 2]), Raw(x[i + 3]));
        const __m256i high23 = _mm256_unpackhi_epi32(Raw(x[i + 2]), Raw(x[i + 3]));
        quarters[i] = _mm256_unpacklo_epi64(low01, low23);
        quarters[i + 1] = _mm256_unpackhi_epi64(low01, low23);
        quarters[i + 2] = _mm256_unpacklo_epi64(high01, high23);
        quarters[i + 3] = _mm256_unpackhi_epi64(high01, high23);
    }
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kHalfSide; ++i) {
        // quarters[0] holds column 0 of rows 0 to 3 in its lower half and column 4 in its upper;
        // quarters[4] holds the same for rows 4 to 7. The lower halves joined make column 0, the
        // upper ones column 4.
        x[i] = AsLanes(_mm256_permute2x128_si256(quarters[i], quarters[i + kHalfSide], kLowHalves));
        x[i + kHalfSide] = AsLanes(_mm256_permute2x128_si256(quarters[i], quarters[i + kHalfSide], kHighHalves));
    }
}

// Four columns become bytes, row by row.
[[gnu::always_inline]] inline __m256i ToSamples(const Lanes* columns)
{
    // Both packs saturate, so results outside 0 to 255 are clipped without a separate step.
    const auto pack = [columns](std::size_t x) {
        return _mm256_packs_epi32(_mm256_srai_epi32(Raw(columns[x]), kSampleFractionBits),
                                  _mm256_srai_epi32(Raw(columns[x + 1]), kSampleFractionBits));
    };
    // Before the shuffle each half holds four bytes of column 0, then of 1, 2 and 3. Picking 0, 4,
    // 8, 12 gathers the first row. Rows 0 to 3 end in the lower half, 4 to 7 in the upper.
    const __m128i transpose = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(pack(0), pack(2)), _mm256_broadcastsi128_si256(transpose));
}

void StoreTwoRows(__m128i rows, std::uint8_t* samples, std::size_t stride)
{
    // Writes exactly 8 bytes to each row, so neighbouring samples stay untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples), rows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + stride), _mm_unpackhi_epi64(rows, rows));
}

void StoreBlock(Block& block, std::uint8_t* samples, std::size_t stride)
{
    Lanes x[kBlockSide];
#pragma GCC unroll 8
    for (std::size_t y = 0; y < kBlockSide; ++y) {
        // A row is cleared as soon as it is loaded, which keeps the promise in Kernels that the
        // block is left empty.
        auto* values = reinterpret_cast<__m256i*>(&block.values[y * kBlockSide]);
        x[y] = AsLanes(_mm256_loadu_si256(values));
        _mm256_storeu_si256(values, _mm256_setzero_si256());
    }

    // The first step works down all eight columns at once; after the transposition the same step
    // works along the rows. It leaves x[c] holding column c, one row to a lane.
    InverseDctStep(x, kMultiply);
    Transpose(x);
    x[0] += kSampleBias; // reaches every result unchanged
    InverseDctStep(x, kMultiply);

    const __m256i left = ToSamples(&x[0]);
    const __m256i right = ToSamples(&x[kHalfSide]);
    // Pairs the left and right four bytes of each row. The unpack works by halves, hence rows 0
    // and 1 below and 4 and 5 above.
    const __m256i rows0145 = _mm256_unpacklo_epi32(left, right);
    const __m256i rows2367 = _mm256_unpackhi_epi32(left, right);
    StoreTwoRows(_mm256_castsi256_si128(rows0145), samples, stride);
    StoreTwoRows(_mm256_castsi256_si128(rows2367), samples + 2 * stride, stride);
    StoreTwoRows(_mm256_extracti128_si256(rows0145, 1), samples + 4 * stride, stride);
    StoreTwoRows(_mm256_extracti128_si256(rows2367, 1), samples + 6 * stride, stride);
}

using Rows = TVectorRowKernels<Avx2>;

} // namespace

// constinit rules out an initialiser at start-up, which would be AVX2 code run before anyone had
// asked HasAvx2.
constinit const Kernels kAvx2Kernels{StoreBlock, Rows::Interleave<1>, Rows::Interleave<2>, Rows::YCbCrToRgb};

} // namespace XVImagePipeline
