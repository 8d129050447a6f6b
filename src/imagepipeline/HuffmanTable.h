#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace XVImagePipeline {

inline constexpr unsigned kMaxCodeBits = 16;

// A code as the decoder needs it. The low nibble of a value is the size of the amplitude that follows the code.
struct HuffmanSymbol {
    std::uint8_t bits = 0; // of the code and its amplitude together; 0 when there is no such code
    std::uint8_t value = 0;
};

// Decodes codes of up to `LookupBits` bits with one lookup, and longer ones by bisection.
template <unsigned LookupBits>
class THuffmanTable {
public:
    // Takes the number of codes of each length and their values in code order. False when no such code can exist.
    bool Build(std::span<const std::uint8_t, kMaxCodeBits> counts, std::span<const std::uint8_t> values);

    bool IsDefined() const { return m_defined; }

    // The symbol with which the left-aligned bits begin, if its code is short.
    HuffmanSymbol FindShort(std::uint32_t bits) const { return m_lookup[bits >> (32 - LookupBits)]; }
    HuffmanSymbol FindLong(std::uint32_t bits) const;

private:
    struct LongCode {
        std::uint32_t code; // left-aligned
        std::uint8_t length;
        HuffmanSymbol symbol;
    };

    std::array<HuffmanSymbol, 1U << LookupBits> m_lookup{};
    std::vector<LongCode> m_longCodes; // ascending
    bool m_defined = false;
};

using DcTable = THuffmanTable<9>;
using AcTable = THuffmanTable<12>;

} // namespace XVImagePipeline
