#pragma once

#include "imagepipeline/JPEGMarkers.h"

#include <algorithm>
#include <span>

namespace XVImagePipeline {

// Reads the byte-aligned fields of JPEG marker segments. Beyond the end it gives zeros or fewer bytes and remembers the
// overrun, so that a parser need ask only once.
class CSegmentReader {
public:
    explicit CSegmentReader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

    bool HasOverrun() const { return m_overrun; }
    std::span<const std::uint8_t> Rest() const { return m_rest; }

    std::span<const std::uint8_t> ReadBytes(std::size_t count)
    {
        m_overrun = m_overrun || count > m_rest.size();
        const auto bytes = m_rest.first(std::min(count, m_rest.size()));
        m_rest = m_rest.subspan(bytes.size());
        return bytes;
    }

    void Skip(std::size_t count) { ReadBytes(count); }

    std::uint8_t ReadByte()
    {
        const auto bytes = ReadBytes(1);
        return bytes.empty() ? 0 : bytes.front();
    }

    std::uint16_t ReadWord()
    {
        const std::uint8_t high = ReadByte();
        return static_cast<std::uint16_t>(high << 8 | ReadByte());
    }

    // Reads at least one byte, so that repeated calls search for a marker.
    std::uint8_t NextMarker()
    {
        if (ReadByte() != Marker::kPrefix)
            return Marker::kNone;
        std::uint8_t code = ReadByte();
        while (code == Marker::kPrefix)
            code = ReadByte();
        return code == Marker::kStuffing ? Marker::kNone : code;
    }

private:
    std::span<const std::uint8_t> m_rest;
    bool m_overrun = false;
};

} // namespace XVImagePipeline
