/*
 * Turns raw scan bytes into a contiguous run of entropy-coded data for the bit reader. Refill
 * keeps the unread bytes and lets m_state route new input to TakeData or TakeMarkerByte, until the
 * buffer is full, the input is used up or a marker closes it. NextMarker reopens it. As m_state
 * outlives the call, a prefix and the byte after it may arrive in separate pieces.
 */
#include "imagepipeline/ScanBuffer.h"

namespace XVImagePipeline {

std::uint8_t CScanBuffer::NextMarker()
{
    m_bits.Consume(8 - m_bits.Position() % 8);
    if (m_bits.BitsLeft() > 0 || m_state != State::AtMarker)
        return Marker::kNone;

    // The marker is reported once; the buffer starts afresh and Fill accepts input again.
    m_size = 0;
    m_bits = {m_data.data(), 0};
    m_state = State::InData;
    return m_marker;
}

bool CScanBuffer::Refill(std::span<const std::uint8_t>& input)
{
    // At bit position 21, two whole bytes are dropped and the 5 bits already read of the third are
    // skipped again below.
    const std::ptrdiff_t position = m_bits.Position();
    m_size -= static_cast<std::size_t>(position / 8);
    std::memmove(m_data.data(), m_data.data() + position / 8, m_size);

    while (!input.empty() && m_size < kCapacity && !IsClosed()) {
        if (m_state == State::InData) {
            input = input.subspan(TakeData(input));
        } else {
            TakeMarkerByte(input.front());
            input = input.subspan(1);
        }
    }
    // This also ends a marker or DNL segment that was cut short, which then never becomes pending.
    if (m_inputEnded && input.empty() && !IsClosed())
        m_state = State::AtEndOfInput;

    std::fill_n(&m_data[m_size], CBitReader::kPaddingBytes, 0);
    m_bits = {m_data.data(), m_size};
    m_bits.Consume(position % 8);
    return IsFilled();
}

// Copies data up to the next prefix, which it takes too. Returns the bytes taken.
std::size_t CScanBuffer::TakeData(std::span<const std::uint8_t> input)
{
    // In 12 34 FF 00 56, two bytes are copied and three taken; the 00 then puts the FF back as
    // data.
    const std::size_t limit = std::min(input.size(), kCapacity - m_size);
    const auto* prefix = static_cast<const std::uint8_t*>(std::memchr(input.data(), Marker::kPrefix, limit));
    const std::size_t count = prefix ? static_cast<std::size_t>(prefix - input.data()) : limit;
    std::memcpy(&m_data[m_size], input.data(), count);
    m_size += count;
    if (!prefix)
        return count;
    m_state = State::AfterPrefix;
    return count + 1;
}

void CScanBuffer::TakeMarkerByte(std::uint8_t byte)
{
    // Tested first, since these bytes are plain fields in which a prefix or stuffing value has no
    // special meaning.
    if (m_state == State::InDnlSegment) {
        m_dnlSegment[m_dnlBytes++] = byte;
        if (m_dnlBytes == m_dnlSegment.size())
            m_state = State::AtMarker;
    } else if (byte == Marker::kStuffing) {
        m_data[m_size++] = Marker::kPrefix;
        m_state = State::InData;
    } else if (byte != Marker::kPrefix) {
        // A repeated prefix falls through all branches and changes nothing. A DNL marker becomes
        // pending only after its four bytes are stored.
        m_marker = byte;
        m_dnlBytes = 0;
        m_state = byte == Marker::kDnl ? State::InDnlSegment : State::AtMarker;
    }
}

} // namespace XVImagePipeline
