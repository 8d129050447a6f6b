#pragma once

#include "imagepipeline/BitReader.h"
#include "imagepipeline/HuffmanTable.h"
#include "imagepipeline/QuantTable.h"

namespace XVImagePipeline {

enum class BlockResult {
    Flat,     // decoded; it has no AC coefficients
    Detailed, // decoded
    CutShort, // the data ended inside it; it holds what there was
    NoBlock,  // no DC code comes next; nothing was consumed
    Corrupt,
};

// Decodes the blocks of one component. The tables must outlive it.
class CBlockDecoder {
public:
    CBlockDecoder(const DcTable& dcTable, const AcTable& acTable, const CQuantTable& quantTable)
        : m_dcTable(&dcTable), m_acTable(&acTable), m_quantTable(&quantTable)
    {}

    // `block` must be clear, and `reader` must hold the longest possible block or end where the data does.
    [[gnu::always_inline]] BlockResult DecodeBlock(CBitReader& reader, Block& block)
    {
        const std::uint64_t window = reader.Peek();
        const HuffmanSymbol symbol = Find(*m_dcTable, Top(window));
        if (symbol.bits == 0 || reader.IsAtEnd()) [[unlikely]]
            return BlockResult::NoBlock;

        m_dcPred += Amplitude(symbol, Top(window));
        m_quantTable->Dequantize(0, m_dcPred, block);

        CBitReader local = reader; // stays in registers
        local.Consume(symbol.bits);
        const BlockResult result =
            symbol.value <= kSizeMask ? DecodeAc(local, After(symbol, window), block) : BlockResult::Corrupt;
        reader.Consume(local.Position() - reader.Position());

        // What was read beyond the end is no evidence of corruption.
        return local.BitsLeft() < 0 ? BlockResult::CutShort : result;
    }

    void Restart() { m_dcPred = 0; }

private:
    static constexpr unsigned kSizeMask = 0x0F;
    static constexpr unsigned kRunShift = 4;
    static constexpr std::uint8_t kEndOfBlock = 0x00;
    static constexpr std::uint8_t kZeroRun = 0xF0;
    static constexpr std::size_t kZeroRunLength = 16;

    static std::uint32_t Top(std::uint64_t window) { return static_cast<std::uint32_t>(window >> 32); }

    // The bits after a symbol. The mask changes nothing, but lets a 32-bit build shift with one instruction.
    static std::uint32_t After(HuffmanSymbol symbol, std::uint64_t window) { return Top(window << (symbol.bits & 31)); }

    template <typename Table>
    [[gnu::always_inline]] static HuffmanSymbol Find(const Table& table, std::uint32_t bits)
    {
        const HuffmanSymbol symbol = table.FindShort(bits);
        if (symbol.bits != 0) [[likely]]
            return symbol;
        return table.FindLong(bits);
    }

    // The signed amplitude, in two's complement, of the symbol with which `bits` begin.
    static std::uint32_t Amplitude(HuffmanSymbol symbol, std::uint32_t bits)
    {
        const std::uint32_t mask = (1U << (symbol.value & kSizeMask)) - 1;
        const std::uint32_t raw = (bits >> (32 - symbol.bits)) & mask;
        const std::uint32_t negative = 0 - static_cast<std::uint32_t>(2 * raw <= mask); // a branch would be a coin toss
        return raw - (mask & negative);
    }

    // Each code is looked up in `next`, which the previous window supplied, so that the lookup need not wait for the
    // new window to be loaded.
    [[gnu::always_inline]] BlockResult DecodeAc(CBitReader& reader, std::uint32_t next, Block& block) const
    {
        const AcTable& table = *m_acTable;
        const CQuantTable& quantTable = *m_quantTable;

        std::size_t position = 1;
        while (position < kBlockSize) {
            if (reader.IsAtEnd()) [[unlikely]]
                return BlockResult::CutShort;
            const std::uint64_t window = reader.Peek();
            const HuffmanSymbol symbol = Find(table, next);
            reader.Consume(symbol.bits);
            next = After(symbol, window);

            if ((symbol.value & kSizeMask) != 0) [[likely]] {
                position += symbol.value >> kRunShift;
                if (position >= kBlockSize) [[unlikely]]
                    return BlockResult::Corrupt;
                quantTable.Dequantize(position++, Amplitude(symbol, Top(window)), block);
            } else if (symbol.value == kEndOfBlock) { // which an unknown code reads as too
                if (symbol.bits == 0 && reader.BitsLeft() < std::ptrdiff_t{kMaxCodeBits}) [[unlikely]]
                    return BlockResult::CutShort;
                return position == 1 ? BlockResult::Flat : BlockResult::Detailed;
            } else if (symbol.value == kZeroRun) {
                position += kZeroRunLength;
            } else {
                return BlockResult::Corrupt;
            }
        }
        return position == kBlockSize ? BlockResult::Detailed : BlockResult::Corrupt;
    }

    const DcTable* m_dcTable;
    const AcTable* m_acTable;
    const CQuantTable* m_quantTable;
    std::uint32_t m_dcPred = 0;
};

} // namespace XVImagePipeline
