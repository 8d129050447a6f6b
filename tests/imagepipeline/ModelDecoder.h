/*
 * Works out the expected pixels of a synthetic image. Pixels walks the blocks in coding order and
 * has Samples turn each into 64 levels: Dequantize scales and reorders the coefficients, Transform
 * runs over the columns and then the rows, and the results are rounded and clamped. Components
 * with fewer samples are then spread over the full picture by repetition. The arithmetic is in
 * integers with fixed roundings, so the order of the steps affects the last bit.
 */
#pragma once

#include "tests/imagepipeline/SyntheticJpeg.h"

#include <cmath>
#include <deque>
#include <numbers>

// The pixels that a synthetic stream must give, worked out from its coefficients in the slowest and plainest way. It
// shares neither code nor tables with the decoder.
namespace TestSupport::Model {

using Values = std::array<int, 64>; // row by row

// Walks the 15 diagonals of the zig-zag, upwards on even ones and downwards on odd ones: positions
// 1, 2 and 3 land on row 0 column 1, row 1 column 0 and row 2 column 0. The results keep five
// fraction bits. A first coefficient of 8 with step 1 gives 8 * 8192 >> 11 = 32, which is one
// level.
inline Values Dequantize(const Coefficients& block, int component)
{
    // Index 7 has its own constant because the formula would give about 0.275899, enough to change
    // rounded results.
    const auto axis = [](int j) {
        return j == 0 ? 1.0 : j == 7 ? 0.276528 : std::numbers::sqrt2 * std::cos(j * std::numbers::pi / 16);
    };

    Values values{};
    int position = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        for (int i = 0; i <= diagonal; ++i) {
            const int row = diagonal % 2 != 0 ? i : diagonal - i;
            const int column = diagonal - row;
            if (row > 7 || column > 7)
                continue;
            if (block[position] != 0) {
                const auto factor = static_cast<float>(std::round(axis(row) * axis(column) / 8 * 1e6) / 1e6);
                const std::int64_t step =
                    std::llround(double{factor} * SyntheticJpeg::Step(component, position) * 65536);
                values[row * 8 + column] = static_cast<int>(step * block[position]) >> 11;
            }
            ++position;
        }
    }
    return values;
}

// Transforms eight values in place, starting at `first` and `stride` apart: 8 for a column, 1 for
// a row. All inputs must be read before the last loop, which overwrites them.
inline void Transform(Values& values, int first, int stride)
{
    const auto x = [&](int i) -> int& { return values[first + i * stride]; };
    // Multiplies by k / 8192 with rounding, so m(100, 11585) is 141. The first operand is cut to
    // 16 bits beforehand, and a larger sum wraps.
    const auto m = [](int a, int k) { return (static_cast<std::int16_t>(a) * k + 4096) >> 13; };

    const int a3 = m(x(2) - x(6), 11585) - (x(2) + x(6));
    const std::array even = {x(0) + x(4) + x(2) + x(6), x(0) - x(4) + a3, x(0) - x(4) - a3, x(0) + x(4) - x(2) - x(6)};
    const int k = m(x(5) - x(3) - x(1) + x(7), 6270);
    const int o7 = x(1) + x(7) + x(5) + x(3);
    const int o6 = m(x(1) - x(7), 8867) - o7 - k;
    const int o5 = m(x(1) + x(7) - x(5) - x(3), 11585) - o6;
    const std::array odd = {o7, o6, o5, m(x(5) - x(3), 21407) - k - o5};
    for (int i = 0; i < 4; ++i) {
        x(i) = even[i] + odd[i];
        x(7 - i) = even[i] - odd[i];
    }
}

// Makes up for what clamping will cut off by pushing nearly white samples to 255 and nearly black
// ones to 0. An excess of 10 becomes 25: a sample of 240 uses up 15, one of 235 then overspends
// the remaining 10, and the rest stay as they are.
inline void CorrectClipping(Values& levels)
{
    std::map<int, std::deque<int>> positions;
    int excess = 0;
    int deficit = 0;
    for (int i = 0; i < 64; ++i) {
        if (levels[i] <= 0)
            deficit -= levels[i];
        else if (levels[i] >= 255)
            excess += levels[i] - 255;
        else
            positions[levels[i]].push_front(i);
    }
    excess += excess * 384 >> 8;
    deficit *= 2;

    const auto spend = [&](int level, int target, int& amount) {
        for (const int i : positions[level]) {
            if (amount > 0) {
                levels[i] = target;
                amount -= std::abs(target - level);
            }
        }
    };
    for (int level = 254; level >= 201; --level)
        spend(level, 255, excess);
    for (int level = 1; level <= 59; ++level)
        spend(level, 0, deficit);
}

inline Values Samples(const Coefficients& block, int component, bool g3Fax)
{
    Values values = Dequantize(block, component);
    for (int i = 0; i < 8; ++i)
        Transform(values, i, 8);
    for (int i = 0; i < 8; ++i)
        Transform(values, i * 8, 1);
    // The constant is 128 levels plus one half, with five fraction bits: (32 + 4112) >> 5 is 129.
    for (int& value : values)
        value = (value + 0x1010) >> 5;
    // This must come before the clamp, which would erase the amounts beyond 0 and 255.
    if (g3Fax && component == 0)
        CorrectClipping(values);
    for (int& value : values)
        value = std::clamp(value, 0, 255);
    return values;
}

// The image must already hold its blocks, h * v for each component of every MCU, including those
// partly outside the picture.
inline Bytes Pixels(const SyntheticJpeg& image, bool g3Fax = false)
{
    const int maxH = image.MaxH();
    const int maxV = image.MaxV();
    const int components = image.Components();
    Bytes pixels(static_cast<std::size_t>(image.width * image.height * components));

    auto block = image.blocks.begin();
    for (int mcu = 0; mcu < image.Mcus(); ++mcu) {
        const int left = mcu % image.McusPerRow() * maxH * 8;
        const int top = mcu / image.McusPerRow() * maxV * 8;
        for (int c = 0; c < components; ++c) {
            const auto [h, v] = image.sampling[c];
            std::vector<Values> samples;
            for (int i = 0; i < h * v; ++i)
                samples.push_back(Samples(*block++, c, g3Fax));

            for (int y = 0; y < std::min(maxV * 8, image.height - top); ++y) {
                for (int x = 0; x < std::min(maxH * 8, image.width - left); ++x) {
                    // Maps a pixel to a sample by repetition. With maxV 2 and v 1, rows 4 and 5
                    // both take sample row 2. With maxH 4 and h 2, column 4 takes sample 2, and
                    // columns 5 to 7 take sample 3.
                    const int row = y / maxV * v + std::min(y % maxV, v - 1);
                    const int column = x / maxH * h + std::min(x % maxH, h - 1);
                    pixels[((top + y) * image.width + left + x) * components + c] =
                        static_cast<BYTE>(samples[row / 8 * h + column / 8][row % 8 * 8 + column % 8]);
                }
            }
        }
    }
    return pixels;
}

} // namespace TestSupport::Model
