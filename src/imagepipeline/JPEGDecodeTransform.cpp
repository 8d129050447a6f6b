#include "imagepipeline/JPEGDecodeTransform.h"

#include "imagepipeline/BlockSamples.h"
#include "imagepipeline/PlatformLog.h"

XV_LOG_SOURCE_FILE(FaxImageUtils);

namespace XVImagePipeline {

namespace {

constexpr DWORD kHeaderBytes = 17000;
constexpr DWORD kInputBytesPerCall = 3648;

bool IsFrameMarker(std::uint8_t marker)
{
    return marker >= Marker::kSof0 && marker <= Marker::kSof15 && marker != Marker::kDht && marker != Marker::kDac;
}

} // namespace

Status CJPEGDecodeTransform::SetInputTraits(const ImageTraits* traits)
{
    m_header.m_traits = *traits;
    return IP_DONE;
}

Status CJPEGDecodeTransform::SetParameters(const DWORD* /*params*/)
{
    return IP_DONE;
}

Status CJPEGDecodeTransform::GetHeaderSize(DWORD* bytes)
{
    *bytes = kHeaderBytes;
    return IP_DONE;
}

Status CJPEGDecodeTransform::ParseHeader(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos,
                                         ImageTraits* inTraits, ImageTraits* outTraits)
{
    CSegmentReader reader({in, inBytes});
    if (reader.NextMarker() != Marker::kSoi)
        return IP_ERROR | IP_INPUT_OVERRUN;

    while (!m_header.m_bComplete) {
        const std::uint8_t marker = reader.NextMarker();
        if (marker == Marker::kEoi)
            return IP_ERROR | IP_INPUT_OVERRUN;
        if (!ReadSegment(reader, marker) || reader.HasOverrun())
            return IP_ERROR;
    }
    if (!IsDecodable(m_header))
        return IP_ERROR;

    PrepareDecoding();
    *inUsed = *inNextPos = m_inPos = inBytes - static_cast<DWORD>(reader.Rest().size());
    *inTraits = *outTraits = m_header.m_traits;
    return IP_DONE | IP_NEED_INPUT;
}

Status CJPEGDecodeTransform::GetBufferSizes(DWORD* inRowBytes, DWORD* outRowBytes)
{
    *inRowBytes = kInputBytesPerCall;
    *outRowBytes = RowBytes();
    return IP_DONE;
}

Status CJPEGDecodeTransform::Convert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes,
                                     BYTE* out, DWORD* outUsed, DWORD* outThisPos)
{
    *inUsed = *outUsed = 0;
    *inNextPos = m_inPos;
    *outThisPos = m_outPos;
    if (!m_rowBuffers || outBytes < RowBytes())
        return IP_ERROR;

    if (m_rowsPending == 0) {
        Input input(in, in ? inBytes : 0);
        if (!in)
            m_scan.EndInput();
        const Progress progress = DecodeMcuRow(input);
        if (progress == Progress::Corrupt || m_bRowsTakenBack)
            return IP_ERROR;
        if (progress != Progress::Complete && !in)
            return IP_NEED_INPUT | (IsTruncated() ? IP_INPUT_OVERRUN : IP_DONE);

        // Whatever follows the image is swallowed.
        if (in)
            *inUsed = progress == Progress::ImageEnded ? inBytes : inBytes - static_cast<DWORD>(input.size());
        *inNextPos = m_inPos += *inUsed;
        if (progress != Progress::Complete)
            return IP_NEED_INPUT | (progress == Progress::ImageEnded ? IP_IMAGE_END : 0);
    }

    m_rowBuffers->OutputRow(m_rowBuffers->Height() - m_rowsPending, out);
    *outUsed = RowBytes();
    m_outPos += *outUsed;
    ++m_rowsOut;
    m_rowsPending = HasAllRows() ? 0 : m_rowsPending - 1;
    return IP_ROWS_IN | IP_ROWS_OUT | (m_rowsPending == 0 ? IP_NEED_INPUT : 0);
}

Status CJPEGDecodeTransform::NotifyImageEnd()
{
    return IP_DONE;
}

Status CJPEGDecodeTransform::Reserved8(DWORD /*reserved*/)
{
    return IP_ERROR;
}

// False when the image cannot be decoded. Markers of no use to this decoder are passed over.
bool CJPEGDecodeTransform::ReadSegment(CSegmentReader& reader, std::uint8_t marker)
{
    if (IsFrameMarker(marker))
        return mar_parse_sof(reader, marker);
    if (marker == Marker::kDht)
        return ReadHuffmanTables(reader, m_header);
    if (marker == Marker::kDqt)
        return ReadQuantTables(reader, m_header);
    if (marker == Marker::kSos)
        return ReadScanHeader(reader, m_header);

    if (marker == Marker::kDnl)
        mar_parse_dnl(reader);
    else if (marker == Marker::kDri)
        ReadRestartInterval(reader, m_header);
    else if (marker >= Marker::kApp0 && marker <= Marker::kApp15)
        ReadApplicationSegment(reader, marker, m_header);
    else if (marker >= Marker::kJpg0 && marker <= Marker::kCom)
        SkipSegment(reader);
    return true;
}

bool CJPEGDecodeTransform::mar_parse_sof(CSegmentReader& reader, std::uint8_t marker)
{
    XV_LOG_FUNCTION();

    const bool supported = ReadFrameHeader(reader, marker, m_header);
    m_frameRows = m_header.m_traits.lNumRows;
    if (UsesDnlHeight()) {
        XV_LOG_INFO(1, L"%s Should be ignoring SOF height %d", xvFunctionName.data(), m_header.m_traits.lNumRows);
        m_header.m_traits.lNumRows = kUnknownRows;
    }
    return supported;
}

void CJPEGDecodeTransform::mar_parse_dnl(CSegmentReader& reader)
{
    XV_LOG_FUNCTION();

    if (const LONG lines = ReadNumberOfLines(reader)) {
        TakeNumberOfLines(lines);
        XV_LOG_INFO(1, L"%s Should be using DNL height %d", xvFunctionName.data(), lines);
    }
}

// The rows that have been handed out cannot be taken back.
void CJPEGDecodeTransform::TakeNumberOfLines(LONG lines)
{
    m_header.m_traits.lNumRows = lines;
    m_bRowsTakenBack = m_bRowsTakenBack || lines < m_rowsOut;
}

// Where the height is left to DNL or the end of the data, the frame may state that of a longer sheet than the image
// has. An image that ends without a DNL in the row of MCUs where its frame's height falls has that height, though: the
// rows below it are that row's padding, and no image.
void CJPEGDecodeTransform::TakeFrameHeightAtTheEnd()
{
    const std::int64_t rowsWithThis = m_rowsOut + static_cast<std::int64_t>(m_rowBuffers->Height());
    if (UsesDnlHeight() && m_bEOI && m_header.m_traits.lNumRows == kUnknownRows && m_frameRows > m_rowsOut &&
        m_frameRows < rowsWithThis)
        m_header.m_traits.lNumRows = m_frameRows;
}

void CJPEGDecodeTransform::PrepareDecoding()
{
    CMcuRow& mcuRow = m_rowBuffers.emplace(m_header);
    m_mcuBlocks.clear();
    m_decoders.clear();
    m_decoders.reserve(m_header.m_components.size()); // the blocks point into it

    for (std::size_t index = 0; index < m_header.m_components.size(); ++index) {
        const JPEGComponent& component = m_header.m_components[index];
        CBlockDecoder& decoder =
            m_decoders.emplace_back(m_header.m_dcTables[component.m_Td], m_header.m_acTables[component.m_Ta],
                                    m_header.m_quantTables[component.m_Tq]);
        const Kernels::StoreBlock store =
            index == 0 && m_header.m_bG3Fax ? StoreBlockWithClippingCorrection : FastestKernels().storeBlock;
        const std::size_t stride = mcuRow.Stride(index);

        for (std::size_t y = 0; y < component.m_V; ++y) {
            for (std::size_t x = 0; x < component.m_H; ++x) {
                std::uint8_t* samples = mcuRow.Samples(index) + (y * stride + x) * kBlockSide;
                m_mcuBlocks.push_back({&decoder, store, samples, component.m_H * kBlockSide, stride});
            }
        }
    }
}

// Goes on where the previous call ran out of input. Complete leaves at least one row pending.
CJPEGDecodeTransform::Progress CJPEGDecodeTransform::DecodeMcuRow(Input& input)
{
    if (HasImageEnded())
        return Progress::ImageEnded;

    for (; m_mcuIndex < m_rowBuffers->McusPerRow(); ++m_mcuIndex) {
        if (const Progress progress = DecodeMCU(input); progress != Progress::Complete)
            return progress;
        if (IsRestartDue())
            return Progress::Corrupt; // its marker should have come before this MCU
        ++m_mcusSinceRestart;
    }

    if (const Progress progress = HandleMarkersAfterRow(input); progress != Progress::Complete)
        return progress;
    m_mcuIndex = 0;
    TakeFrameHeightAtTheEnd();
    if (HasAllRows())
        return Progress::ImageEnded;
    m_rowsPending = m_rowBuffers->Height();
    return Progress::Complete;
}

[[gnu::always_inline]] inline CJPEGDecodeTransform::Progress CJPEGDecodeTransform::DecodeMCU(Input& input)
{
    while (m_blockIndex < m_mcuBlocks.size()) {
        if (!m_scan.Fill(input))
            return Progress::NeedsInput;

        const McuBlock& place = m_mcuBlocks[m_blockIndex];
        std::uint8_t* samples = place.samples + m_mcuIndex * place.mcuStep;
        switch (place.decoder->DecodeBlock(m_scan.Bits(), m_block)) {
        case BlockResult::Flat:
            StoreFlatBlock(m_block, samples, place.stride);
            break;
        case BlockResult::CutShort:
            if (m_scan.EndsWithInput())
                return Progress::ImageEnded;
            [[fallthrough]];
        case BlockResult::Detailed:
            place.store(m_block, samples, place.stride);
            break;
        case BlockResult::NoBlock:
            if (!HandleMarker())
                return Progress::ImageEnded;
            continue;
        case BlockResult::Corrupt:
            return Progress::Corrupt;
        }
        ++m_blockIndex;
    }
    m_blockIndex = 0;
    return Progress::Complete;
}

// The rows must wait until it is known whether a DNL marker follows, because that may cut them short.
CJPEGDecodeTransform::Progress CJPEGDecodeTransform::HandleMarkersAfterRow(Input& input)
{
    do {
        if (!m_scan.Fill(input))
            return Progress::NeedsInput;
    } while (m_scan.Bits().IsAtEnd() && HandleMarker());

    if (UsesDnlHeight())
        checkForDNLMarker();
    return Progress::Complete;
}

// Steps towards the next marker and obeys it if it is there. False when there is no more to decode.
bool CJPEGDecodeTransform::HandleMarker()
{
    if (m_scan.EndsWithInput() && m_scan.Bits().IsAtEnd())
        return false;

    const std::uint8_t marker = m_scan.NextMarker();
    if (marker == Marker::kEoi) {
        m_bEOI = true;
    } else if (marker == Marker::kDnl) {
        CSegmentReader reader = m_scan.DnlSegment();
        mar_parse_dnl(reader);
    } else if (marker == m_expectedRst && IsRestartDue()) {
        m_expectedRst = marker == Marker::kRst7 ? Marker::kRst0 : static_cast<std::uint8_t>(marker + 1);
        m_mcusSinceRestart = 0;
        for (CBlockDecoder& decoder : m_decoders)
            decoder.Restart();
    }
    return !HasImageEnded();
}

// Finds a DNL marker also where a few stray bits, rather than the usual padding, lie before it.
void CJPEGDecodeTransform::checkForDNLMarker()
{
    XV_LOG_FUNCTION();

    constexpr std::ptrdiff_t kMaxStrayBits = 32;
    if (m_scan.PendingMarker() != Marker::kDnl || m_scan.Bits().BitsLeft() > kMaxStrayBits)
        return;

    CSegmentReader reader = m_scan.DnlSegment();
    if (const LONG lines = ReadNumberOfLines(reader)) {
        TakeNumberOfLines(lines);
        XV_LOG_INFO(1, L"%s Should be using DNL height %d", xvFunctionName.data(), lines);
    }
}

bool CJPEGDecodeTransform::IsRestartDue() const
{
    return m_header.m_restartInterval != 0 && m_mcusSinceRestart == m_header.m_restartInterval;
}

bool CJPEGDecodeTransform::UsesDnlHeight() const
{
    return m_header.m_traits.lUseDNLHeight == 1;
}

bool CJPEGDecodeTransform::HasAllRows() const
{
    return m_header.m_traits.lNumRows != kUnknownRows && m_rowsOut >= m_header.m_traits.lNumRows;
}

bool CJPEGDecodeTransform::HasImageEnded() const
{
    return m_bEOI || HasAllRows();
}

// Asked at the end of the input. Only EOI tells that an image of unknown height has ended where its data has.
bool CJPEGDecodeTransform::IsTruncated() const
{
    return !HasImageEnded();
}

DWORD CJPEGDecodeTransform::RowBytes() const
{
    return static_cast<DWORD>(m_header.m_traits.lNumComponents * m_header.m_traits.lNumCols);
}

} // namespace XVImagePipeline
