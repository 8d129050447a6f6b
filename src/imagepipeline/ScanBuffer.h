#pragma once

#include "imagepipeline/BitReader.h"
#include "imagepipeline/Block.h"
#include "imagepipeline/SegmentReader.h"

#include <array>

namespace XVImagePipeline {

// Gathers the entropy-coded data up to the next marker and takes the stuffing out. Because a block is decoded only
// when all its bits are here, the result cannot depend on how the input was cut, and no read can leave the buffer.
class CScanBuffer {
public:
    CScanBuffer() = default;
    CScanBuffer(const CScanBuffer&) = delete;
    CScanBuffer& operator=(const CScanBuffer&) = delete;

    // Makes sure that the buffer holds the longest possible block, or else all the data that is left before a marker
    // or the end of the input. Takes what it needs from the front of `input`; false when that was not enough.
    bool Fill(std::span<const std::uint8_t>& input) { return IsFilled() || Refill(input); }

    // No input is to come beyond what Fill has taken.
    void EndInput() { m_inputEnded = true; }

    CBitReader& Bits() { return m_bits; }

    // Whether it is the end of the input, rather than a marker, that follows the data held.
    bool EndsWithInput() const { return m_state == State::AtEndOfInput; }

    // The marker that follows the data held, or Marker::kNone.
    std::uint8_t PendingMarker() const { return m_state == State::AtMarker ? m_marker : Marker::kNone; }

    // The fields of a pending DNL marker.
    CSegmentReader DnlSegment() const { return CSegmentReader(m_dnlSegment); }

    // Drops the rest of the current byte. If a marker comes next, moves beyond it and returns it; else Marker::kNone.
    std::uint8_t NextMarker();

private:
    enum class State { InData, AfterPrefix, InDnlSegment, AtMarker, AtEndOfInput };

    // A symbol takes at most 16 bits of code and 15 of amplitude; the last byte tells whether padding follows.
    static constexpr std::ptrdiff_t kMaxBlockBits = kBlockSize * 31 + 8;
    static constexpr std::size_t kCapacity = 4096;

    bool IsClosed() const { return m_state >= State::AtMarker; }
    bool IsFilled() const { return m_bits.BitsLeft() >= kMaxBlockBits || IsClosed(); }
    bool Refill(std::span<const std::uint8_t>& input);
    std::size_t TakeData(std::span<const std::uint8_t> input);
    void TakeMarkerByte(std::uint8_t byte);

    std::array<std::uint8_t, kCapacity + CBitReader::kPaddingBytes> m_data{};
    std::size_t m_size = 0;
    CBitReader m_bits{m_data.data(), 0};

    State m_state = State::InData;
    bool m_inputEnded = false;
    std::uint8_t m_marker = Marker::kNone;
    std::array<std::uint8_t, 4> m_dnlSegment{};
    std::size_t m_dnlBytes = 0;
};

} // namespace XVImagePipeline
