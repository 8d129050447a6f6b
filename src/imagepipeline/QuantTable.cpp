#include "imagepipeline/QuantTable.h"

namespace XVImagePipeline {

namespace {

// sqrt(2) * cos(j * pi / 16), and 1 for j = 0. The last is a little above that (0.275899); the pages' exact bytes
// depend on it, as they do on the rounding below.
constexpr std::array<double, kBlockSide> kAxisFactors = {
    1.0, 1.3870398453221475, 1.3065629648763766, 1.1758756024193588,
    1.0, 0.7856949583871023, 0.5411961001461971, 0.276528};

constexpr std::uint32_t Round(double positive)
{
    return static_cast<std::uint32_t>(positive + 0.5); // NOLINT(bugprone-incorrect-roundings): never negative
}

// In zig-zag order, each rounded to six decimals.
constexpr std::array<float, kBlockSize> kFactors = [] {
    constexpr double kMillion = 1e6;
    std::array<float, kBlockSize> factors{};
    for (std::size_t position = 0; position < kBlockSize; ++position) {
        const std::size_t place = kZigZag[position];
        const double factor = kAxisFactors[place / kBlockSide] * kAxisFactors[place % kBlockSide] / kBlockSide;
        factors[position] = static_cast<float>(Round(factor * kMillion) / kMillion);
    }
    return factors;
}();

} // namespace

void CQuantTable::Build(std::span<const std::uint8_t, kBlockSize> steps)
{
    constexpr double kOne = 65536;
    for (std::size_t position = 0; position < kBlockSize; ++position)
        m_entries[position] = {Round(double{kFactors[position]} * steps[position] * kOne), kZigZag[position]};
    m_defined = true;
}

} // namespace XVImagePipeline
