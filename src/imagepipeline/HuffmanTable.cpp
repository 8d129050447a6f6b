/*
 * Builds the decoding tables from code counts and values, numbering the codes upwards within each
 * length and doubling the number for the next. Short codes fill a direct lookup, longer ones a
 * sorted list that FindLong searches. A failed Build leaves the table undefined.
 */
#include "imagepipeline/HuffmanTable.h"

#include <algorithm>
#include <numeric>

namespace XVImagePipeline {

template <unsigned LookupBits>
bool THuffmanTable<LookupBits>::Build(std::span<const std::uint8_t, kMaxCodeBits> counts,
                                      std::span<const std::uint8_t> values)
{
    m_lookup.fill({});
    m_longCodes.clear();
    m_defined = false;
    if (std::accumulate(counts.begin(), counts.end(), std::size_t{0}) != values.size())
        return false;

    auto value = values.begin();
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length, code <<= 1) {
        const std::uint32_t end = code + counts[length - 1];
        // Three codes of length 1 would end at 3, but only 2 fit.
        if (end > 1U << length)
            return false;
        for (; code < end; ++code, ++value) {
            const HuffmanSymbol symbol{static_cast<std::uint8_t>(length + (*value & 0x0F)), *value};
            // Every index that begins with the code gets its symbol: with 9 lookup bits, the 3-bit
            // code 101 fills 64 entries from 320.
            if (length <= LookupBits)
                std::fill_n(&m_lookup[code << (LookupBits - length)], 1U << (LookupBits - length), symbol);
            else
                m_longCodes.push_back({code << (32 - length), static_cast<std::uint8_t>(length), symbol});
        }
    }
    m_defined = true;
    return true;
}

template <unsigned LookupBits>
HuffmanSymbol THuffmanTable<LookupBits>::FindLong(std::uint32_t bits) const
{
    const auto above = std::ranges::upper_bound(m_longCodes, bits, {}, &LongCode::code);
    if (above == m_longCodes.begin())
        return {};
    const LongCode& candidate = *std::prev(above);
    // Only the last code not above the bits can be their prefix; the shift drops the bits behind
    // it.
    return (candidate.code ^ bits) >> (32 - candidate.length) == 0 ? candidate.symbol : HuffmanSymbol{};
}

template class THuffmanTable<9>;
template class THuffmanTable<12>;

} // namespace XVImagePipeline
