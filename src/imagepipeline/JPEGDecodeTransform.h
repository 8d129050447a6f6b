#pragma once

#include "imagepipeline/BlockDecoder.h"
#include "imagepipeline/JPEGHeader.h"
#include "imagepipeline/Kernels.h"
#include "imagepipeline/McuRow.h"
#include "imagepipeline/ScanBuffer.h"
#include "imagepipeline/Transform.h"

#include <optional>

namespace XVImagePipeline {

// Decodes sequential, Huffman-coded JPEG with 8-bit samples and one scan into rows of interleaved components, one row
// a call. It converts no colours, serves one image, and must be the first transform of its pipe.
//
// Convert fails with IP_ERROR at a corrupt block, a missing restart marker or a DNL that gives fewer rows than have
// been handed out, and with IP_INPUT_OVERRUN when the input ends without EOI before the image's last row, or without
// EOI in an image whose height is left to DNL or the end of the data. A row of MCUs that is cut short is dropped.
class CJPEGDecodeTransform final : public CTransform {
public:
    Status SetInputTraits(const ImageTraits* traits) override;
    Status SetParameters(const DWORD* params) override;
    Status GetHeaderSize(DWORD* bytes) override;
    Status ParseHeader(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, ImageTraits* inTraits,
                       ImageTraits* outTraits) override;
    Status GetBufferSizes(DWORD* inRowBytes, DWORD* outRowBytes) override;
    Status Convert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes, BYTE* out,
                   DWORD* outUsed, DWORD* outThisPos) override;
    Status NotifyImageEnd() override;
    Status Reserved8(DWORD reserved) override;

private:
    using Input = std::span<const BYTE>;

    enum class Progress { Complete, NeedsInput, ImageEnded, Corrupt };

    // One block of an MCU, and where its samples go.
    struct McuBlock {
        CBlockDecoder* decoder;
        Kernels::StoreBlock store;
        std::uint8_t* samples; // in the first MCU of the row
        std::size_t mcuStep;   // from there to the next MCU
        std::size_t stride;
    };

    bool ReadSegment(CSegmentReader& reader, std::uint8_t marker);
    bool mar_parse_sof(CSegmentReader& reader, std::uint8_t marker);
    void mar_parse_dnl(CSegmentReader& reader);
    void TakeNumberOfLines(LONG lines);
    void TakeFrameHeightAtTheEnd();
    void PrepareDecoding();

    Progress DecodeMcuRow(Input& input);
    Progress DecodeMCU(Input& input);
    Progress HandleMarkersAfterRow(Input& input);
    bool HandleMarker();
    void checkForDNLMarker();

    bool IsRestartDue() const;
    bool UsesDnlHeight() const;
    bool HasAllRows() const;
    bool HasImageEnded() const;
    bool IsTruncated() const;
    DWORD RowBytes() const;

    JPEGHeader m_header;
    std::optional<CMcuRow> m_rowBuffers;   // present once the header has been read
    std::vector<CBlockDecoder> m_decoders; // one for each component
    std::vector<McuBlock> m_mcuBlocks;     // in coding order

    CScanBuffer m_scan;
    Block m_block;                // clear between two blocks
    std::size_t m_blockIndex = 0; // in the MCU
    std::size_t m_mcuIndex = 0;   // in the row
    unsigned m_mcusSinceRestart = 0;
    std::uint8_t m_expectedRst = Marker::kRst0;
    bool m_bEOI = false;
    bool m_bRowsTakenBack = false;   // a DNL gave fewer rows than were already out
    LONG m_frameRows = kUnknownRows; // as the frame states them, also where DNL or the end of the data is to tell

    std::size_t m_rowsPending = 0; // of the decoded row of MCUs
    std::int64_t m_rowsOut = 0;
    DWORD m_inPos = 0;
    DWORD m_outPos = 0;
};

} // namespace XVImagePipeline
