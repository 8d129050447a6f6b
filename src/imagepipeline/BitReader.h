#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace XVImagePipeline {

// A position in entropy-coded data that has been freed of its stuffing. It owns nothing and is cheap to copy.
class CBitReader {
public:
    // The zeros that must follow the data: a reader may pass the end by one symbol, and peeks 8 bytes from there.
    static constexpr std::size_t kPaddingBytes = 16;

    CBitReader(const std::uint8_t* data, std::size_t bytes)
        : m_data(data), m_end(static_cast<std::ptrdiff_t>(bytes) * 8)
    {}

    // At least the next 57 bits, left-aligned.
    std::uint64_t Peek() const
    {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, m_data + (m_position >> 3), sizeof bytes);
        return __builtin_bswap64(bytes) << (m_position & 7);
    }

    void Consume(std::ptrdiff_t bits) { m_position += bits; }

    std::ptrdiff_t Position() const { return m_position; }

    // Negative once a symbol has reached beyond the end.
    std::ptrdiff_t BitsLeft() const { return m_end - m_position; }

    // Whether nothing is left but the 1-bits that pad the last byte.
    bool IsAtEnd() const
    {
        const std::ptrdiff_t left = BitsLeft();
        if (left >= 8) [[likely]]
            return false;
        return left <= 0 || ~Peek() >> (64 - left) == 0;
    }

private:
    const std::uint8_t* m_data;
    std::ptrdiff_t m_position = 0;
    std::ptrdiff_t m_end;
};

} // namespace XVImagePipeline
