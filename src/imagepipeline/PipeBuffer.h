#pragma once

#include "imagepipeline/Platform.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace XVImagePipeline {

// Bytes that wait in the pipe: added at the back, taken from the front.
class CPipeBuffer {
public:
    // Keeps the bytes held, so the capacity is never less than their count. Throws std::bad_alloc.
    void Reallocate(DWORD capacity)
    {
        capacity = std::max(capacity, m_count);
        std::vector<BYTE> bytes(std::size_t{capacity} + kSlack);
        std::copy_n(Data(), m_count, bytes.data());
        m_bytes = std::move(bytes);
        m_capacity = capacity;
        m_start = 0;
    }

    const BYTE* Data() const { return m_bytes.data() + m_start; }
    DWORD Count() const { return m_count; }
    DWORD Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }

    // Makes sure that the buffer can come to hold `count` bytes, if its capacity allows.
    void MakeRoomFor(DWORD count)
    {
        if (m_capacity - m_start >= count)
            return;
        std::memmove(m_bytes.data(), Data(), m_count);
        m_start = 0;
    }

    // Returns how many of the bytes fitted.
    DWORD Append(const BYTE* bytes, DWORD count)
    {
        count = std::min(count, m_capacity - m_start - m_count);
        std::copy_n(bytes, count, m_bytes.data() + m_start + m_count);
        m_count += count;
        return count;
    }

    void Consume(DWORD count)
    {
        m_start += count;
        m_count -= count;
    }

    void Clear() { m_start = m_count = 0; }

    // A producer writes into the whole space of an empty buffer, then says how much it wrote.
    BYTE* Space() { return m_bytes.data(); }

    void SetFilled(DWORD count)
    {
        m_start = 0;
        m_count = count;
    }

private:
    // Lets a transform that works in whole words run a little past the end of a row.
    static constexpr DWORD kSlack = 12;

    std::vector<BYTE> m_bytes;
    DWORD m_capacity = 0;
    DWORD m_start = 0;
    DWORD m_count = 0;
};

} // namespace XVImagePipeline
