#pragma once

#include "imagepipeline/HuffmanTable.h"
#include "imagepipeline/ImageTraits.h"
#include "imagepipeline/QuantTable.h"
#include "imagepipeline/SegmentReader.h"

#include <optional>
#include <vector>

namespace XVImagePipeline {

inline constexpr std::size_t kMaxComponents = 4;
inline constexpr std::size_t kTableSlots = 4;

struct JPEGComponent {
    std::uint8_t m_id = 0; // as the frame names it; the compact header names none
    unsigned m_H = 0;      // sampling factors
    unsigned m_V = 0;
    unsigned m_Tq = 0; // the slots of its quantisation, DC and AC table
    unsigned m_Td = 0;
    unsigned m_Ta = 0;
};

// What the segments before the entropy-coded data have said. Its numbers are as the stream gave them: use them only
// once IsDecodable has answered true.
struct JPEGHeader {
    ImageTraits m_traits;
    std::vector<JPEGComponent> m_components; // in frame order
    unsigned m_maxH = 0;
    unsigned m_maxV = 0;
    std::array<CQuantTable, kTableSlots> m_quantTables;
    std::array<DcTable, kTableSlots> m_dcTables;
    std::array<AcTable, kTableSlots> m_acTables;
    unsigned m_restartInterval = 0; // in MCUs; 0 for none
    bool m_bG3Fax = false;
    bool m_bJfif = false;                         // whose components are YCbCr
    std::optional<std::uint8_t> m_adobeTransform; // how an Adobe segment says the components are coded
    bool m_bComplete = false;                     // the entropy-coded data comes next
};

// Each of these reads the segment whose marker has just been read. False says that the image cannot be decoded.
bool ReadFrameHeader(CSegmentReader& reader, std::uint8_t marker, JPEGHeader& header);
bool ReadHuffmanTables(CSegmentReader& reader, JPEGHeader& header);
bool ReadQuantTables(CSegmentReader& reader, JPEGHeader& header);
bool ReadScanHeader(CSegmentReader& reader, JPEGHeader& header);
void ReadRestartInterval(CSegmentReader& reader, JPEGHeader& header);
void ReadApplicationSegment(CSegmentReader& reader, std::uint8_t marker, JPEGHeader& header);
void SkipSegment(CSegmentReader& reader);

// The line count of a DNL segment; 0 when it gives none.
LONG ReadNumberOfLines(CSegmentReader& reader);

// Whether three components are red, green and blue rather than YCbCr. An Adobe segment says so by its transform 0;
// without one, a JFIF segment says that they are YCbCr, and without either the identifiers 'R', 'G' and 'B' say RGB.
bool AreComponentsRgb(const JPEGHeader& header);

// Also false for three components that are not YCbCr, which the colour conversion would take for it.
bool IsDecodable(const JPEGHeader& header);

} // namespace XVImagePipeline
