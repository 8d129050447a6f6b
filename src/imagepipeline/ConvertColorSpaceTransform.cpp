/*
 * Converts one row of pixels a call and keeps no pixel data between calls. SetInputTraits fixes
 * the row size that GetBufferSizes reports and Convert demands, so it has to come before both.
 * SetParameters picks the conversion, which matters for 24-bit rows only. Convert also keeps
 * running byte positions of input and output, which advance only when a row succeeds.
 */
#include "imagepipeline/ConvertColorSpaceTransform.h"

#include "imagepipeline/Kernels.h"
#include "imagepipeline/PlatformLog.h"

#include <algorithm>
#include <limits>

// Nothing here logs, but the file has its settings like every other of the library.
XV_LOG_SOURCE_FILE(FaxImageUtils);

namespace XVImagePipeline {

namespace {

constexpr LONG kColorBitsPerPixel = 24;
constexpr DWORD kColorBytesPerPixel = 3;
constexpr LONG kMaxColumns = std::numeric_limits<LONG>::max() / kColorBitsPerPixel;

// Reversing the three bytes swaps the outer two and keeps the middle one. The rows must not
// overlap, as std::reverse_copy requires.
void SwapRedAndBlue(const BYTE* in, BYTE* out, std::size_t pixels)
{
    for (; pixels > 0; --pixels, in += kColorBytesPerPixel, out += kColorBytesPerPixel)
        std::reverse_copy(in, in + kColorBytesPerPixel, out);
}

} // namespace

Status CConvertColorSpaceTransform::SetInputTraits(const ImageTraits* traits)
{
    // The column limit keeps the bit count in RowBytes from wrapping: 89478485 columns of 24 bits
    // make 2147483640. Rejected traits leave the earlier ones in place.
    if (traits->lNumCols < 1 || traits->lNumCols > kMaxColumns || traits->lBitsPerPixel < 1 ||
        traits->lBitsPerPixel > kColorBitsPerPixel)
        return IP_ERROR;
    m_traits = *traits;
    return IP_DONE;
}

Status CConvertColorSpaceTransform::SetParameters(const DWORD* params)
{
    m_dwMode = params[0];
    return IP_DONE;
}

Status CConvertColorSpaceTransform::GetHeaderSize(DWORD* bytes)
{
    *bytes = 0;
    return IP_DONE;
}

Status CConvertColorSpaceTransform::ParseHeader(DWORD /*inBytes*/, const BYTE* /*in*/, DWORD* inUsed, DWORD* inNextPos,
                                                ImageTraits* inTraits, ImageTraits* outTraits)
{
    *inUsed = *inNextPos = 0;
    *inTraits = *outTraits = m_traits;
    // There is no header, so no input is used up and the same traits hold on both sides.
    return IP_DONE | IP_NEED_INPUT;
}

Status CConvertColorSpaceTransform::GetBufferSizes(DWORD* inRowBytes, DWORD* outRowBytes)
{
    *inRowBytes = *outRowBytes = RowBytes();
    return IP_DONE;
}

Status CConvertColorSpaceTransform::Convert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos,
                                            DWORD outBytes, BYTE* out, DWORD* outUsed, DWORD* outThisPos)
{
    *inUsed = *outUsed = 0;
    *inNextPos = m_dwInBytes;
    *outThisPos = m_dwOutBytes;
    // A null input ends the data, and no row is held back that would still have to come out.
    if (!in)
        return IP_DONE;

    const DWORD rowBytes = RowBytes();
    if (inBytes < rowBytes || outBytes < rowBytes)
        return IP_ERROR;

    if (m_traits.lBitsPerPixel < kColorBitsPerPixel)
        std::copy_n(in, rowBytes, out);
    else if (m_dwMode == ColorConversion_YCbCrToRGB)
        FastestKernels().yCbCrToRgb(in, out, rowBytes / kColorBytesPerPixel);
    else if (m_dwMode == ColorConversion_SwapRedAndBlue)
        SwapRedAndBlue(in, out, rowBytes / kColorBytesPerPixel);
    else
        return IP_ERROR;

    // The output position reported above is where this row starts, the input position below where
    // the next one does: for the second row of 300 bytes, 300 and 600.
    m_dwInBytes += rowBytes;
    m_dwOutBytes += rowBytes;
    *inUsed = *outUsed = rowBytes;
    *inNextPos = m_dwInBytes;
    return IP_NEED_INPUT | IP_ROWS_IN | IP_ROWS_OUT;
}

Status CConvertColorSpaceTransform::NotifyImageEnd()
{
    return IP_DONE;
}

Status CConvertColorSpaceTransform::Reserved8(DWORD /*reserved*/)
{
    return IP_ERROR;
}

DWORD CConvertColorSpaceTransform::RowBytes() const
{
    // Rounds up to whole bytes: 10 columns of 1 bit take (10 + 7) / 8 = 2.
    return (static_cast<DWORD>(m_traits.lNumCols) * static_cast<DWORD>(m_traits.lBitsPerPixel) + 7) / 8;
}

} // namespace XVImagePipeline
