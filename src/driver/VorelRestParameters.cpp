// The driver core: what the next scan is to be, from the front end's record to the scan job's settings.

#include "driver/ScanUnits.h"
#include "driver/VorelRest.h"
#include "winapi/ScopeExit.h"

#include <bit>
#include <climits>

using namespace XVDeviceModel;

namespace {

// Turns the front end's scan record into the settings of a scan job. GetBufferInfo checks mode and
// depth and works out the size in pixels and the bytes per line. SetScannerParameters keeps the
// record in the session, stores that result as the session's BufferInfo and checks the depth
// against the capabilities of the chosen source. At the start of a page StartScan calls
// SendRestParams, which reads the kept record and fills the job through Configure. Of the
// compression choices, only the type is stored and can change the job; longevity and JPEG level
// are checked and traced.
constexpr DWORD kColorChannels = 3;

// The device's scales: brightness and contrast run from 0 to 2000, the others from 0 to 255, gamma is in thousandths.
constexpr DWORD kToneRange = 2000;
constexpr DWORD kNeutralTone = kToneRange / 2;
constexpr DWORD kNeutralGamma = 1000;
constexpr DWORD kHighlite = 179;
constexpr DWORD kShadow = 25;
constexpr DWORD kNeutralSharpening = 128;
constexpr DWORD kDefaultThreshold = 128;

// All refusals through here share one error code, so the trace line alone tells them apart.
HRESULT Refuse(CHRESULT2& call, const wchar_t* traceLine)
{
    call.TraceNamed(traceLine);
    return call.Fail(TERR_INVALID_PARAMETER);
}

// The value in bits counts only after S_OK, as it is set before the checks. Color has three
// channels, so 8 bits per channel make 24 bits per pixel and 16 make 48; the other modes have one
// channel.
HRESULT GetBitsPerPixel(CHRESULT2& call, const SCANNER_PARAMETERS& parameters, DWORD& bits)
{
    const DWORD depth = parameters.byBitsPerChannel;
    const bool wholeBytes = depth == CHAR_BIT || depth == 2 * CHAR_BIT;
    bits = parameters.dwScanMode == COLOR ? depth * kColorChannels : depth;
    switch (parameters.dwScanMode) {
    case COLOR:
        return wholeBytes ? S_OK : Refuse(call, L"%s bad color bpc");
    case GREYSCALE:
        return wholeBytes ? S_OK : Refuse(call, L"%s bad grey bpc");
    case BW:
        return depth == 1 ? S_OK : Refuse(call, L"%s bad bw bpc");
    default:
        return Refuse(call, L"%s bad data type");
    }
}

// False when a step on the way to the size does not fit into 32 bits.
bool GetPixelSize(const SCANNER_PARAMETERS& parameters, DWORD bitsPerPixel, DWORD& width, DWORD& height)
{
    width = parameters.dwWidth;
    height = parameters.dwLength;
    // With T_PIXELCOORDINATES the size is in pixels already. Otherwise each side times its
    // resolution must fit into 32 bits before it is converted: 2550 at a resolution of 600 gives
    // 1530000, which passes.
    if (!(parameters.dwScanOptions & T_PIXELCOORDINATES)) {
        if (uint64_t{width} * parameters.wXResolution > MAXDWORD ||
            uint64_t{height} * parameters.wYResolution > MAXDWORD)
            return false;
        width = static_cast<DWORD>(UnitsToPixels(width, parameters.wXResolution));
        height = static_cast<DWORD>(UnitsToPixels(height, parameters.wYResolution));
    }
    // The bits of one line must fit too, as GetBufferInfo derives the bytes per line from them. At
    // 24 bits per pixel the widest line is 178956970 pixels.
    return uint64_t{width} * bitsPerPixel <= MAXDWORD;
}

// Against the capabilities that were last reported, so that no depth but 1 passes before they were asked for.
template <typename Caps>
HRESULT CheckDepth(CHRESULT2& call, const SCANNER_PARAMETERS& parameters, const Caps& caps, const wchar_t* colorLine,
                   const wchar_t* greyLine)
{
    // Only the first reported depth counts. Black and white is not compared here, because
    // GetBitsPerPixel has already held it to one bit.
    if (parameters.dwScanMode == COLOR && parameters.byBitsPerChannel != caps.byColorBitsPerChannel[0])
        return Refuse(call, colorLine);
    if (parameters.dwScanMode == GREYSCALE && parameters.byBitsPerChannel != caps.byGreyBitsPerChannel[0])
        return Refuse(call, greyLine);
    return S_OK;
}

// Works on the session's copy of the record, so SetScannerParameters must have stored it first.
HRESULT CheckSource(CHRESULT2& call, SessionState& state)
{
    const SCANNER_PARAMETERS& parameters = state.ScanParams;
    switch (parameters.wScanMethod) {
    case T_METHOD_FLATBED:
        return CheckDepth(call, parameters, state.ScannerCaps, L"%s invalid color bpc", L"%s invalid grey bpc");
    case T_METHOD_ADF:
        // StartScan works this limit out again for each feeder page, because a short back side
        // lowers it.
        state.dwLineLimit = FeederPageLines(parameters);
        call.TraceNamed(L"%s ADF Using length = %d (true height %d)", parameters.dwLength, state.dwLineLimit);
        return CheckDepth(call, parameters, state.AdfInfo, L"%s bad adf color bpc", L"%s bad adf grey bpc");
    case T_METHOD_XPA_POSITIVE:
    case T_METHOD_XPA_NEGATIVE:
        return Refuse(call, L"%s xpa negative not supported");
    // Any other method passes without a depth check, and Configure then scans it from the platen.
    default:
        return S_OK;
    }
}

// Scales a level of 0 to 255 to the device's range by multiplying by 2000 and dividing by 256. The
// middle level 128 gives exactly the neutral 1000, and 255 gives 1992. Without
// T_TONEMAP_PARAMETERS the level is ignored.
DWORD ToneOf(const SCANNER_PARAMETERS& parameters, BYTE level)
{
    return parameters.dwScanOptions & T_TONEMAP_PARAMETERS ? level * kToneRange >> CHAR_BIT : kNeutralTone;
}

// The front end's wish counts only when the device reports support for content types. Otherwise,
// or when the wish is neither photo nor document, the source decides: document for the feeder,
// photo for the platen.
EContentType ContentTypeOf(const CHRESULT2& call, const SessionState& state, bool fromFeeder)
{
    if (state.ScannerCaps.dwScanOptionsSupported & T_CONTENT_TYPE) {
        const BYTE asked = state.ScanParams.byContentType;
        if (asked == T_CONTENT_PHOTO) {
            call.Trace(L"T_CONTENT_TYPE supported, Photo content specified");
            return eContentType_Photo;
        }
        if (asked == T_CONTENT_DOCUMENT) {
            call.Trace(L"T_CONTENT_TYPE supported, Document content specified");
            return eContentType_Document;
        }
        call.Trace(L"invalid content type %d specified, defaulting content to %s", asked,
                   fromFeeder ? L"Document" : L"Photo");
    }
    return fromFeeder ? eContentType_Document : eContentType_Photo;
}

// These three depend on the scan mode together, so they are chosen in one place and cannot
// contradict each other.
struct ImageForm {
    EColorSpace colorSpace;
    EBitDepth bitDepth;
    EFormat format;
};

ImageForm ImageFormOf(const SessionState& state)
{
    const auto formatUnless = [&](DWORD excluded) {
        // JPEG needs the chosen type to have the JPEG bit and the mode's exclusions not to have
        // it. With type 4, an exclusion mask of 4 leaves 0 and gives raw data, while a mask of 0
        // gives JPEG.
        return state.dwCompressionType & ~excluded & T_COMPRESS_JPEG ? eFormat_Jpeg : eFormat_Raw;
    };
    switch (state.ScanParams.dwScanMode) {
    case COLOR:
        return {eColorSpace_Color, eBitDepth_8, formatUnless(state.CompressionCaps.dwExcludeColorCompressionTypes)};
    case GREYSCALE:
        return {eColorSpace_Gray, eBitDepth_8, formatUnless(state.CompressionCaps.dwExcludeGreyscaleCompressionTypes)};
    case BW:
        return {eColorSpace_K, eBitDepth_1, eFormat_Raw};
    default:
        return {eColorSpace_Color, eBitDepth_8, eFormat_Raw};
    }
}

// Writes each setting here on every call, except the threshold, so that no other value set here is
// left over from the page before. The job must stay held by the caller for the whole call.
void Configure(IScanJob& job, const SessionState& state, const DeviceArea& area, EContentType contentType)
{
    const SCANNER_PARAMETERS& parameters = state.ScanParams;
    const bool fromFeeder = parameters.wScanMethod == T_METHOD_ADF;
    const ImageForm form = ImageFormOf(state);

    job.set_InputSourceType(fromFeeder ? eInputSource_Adf : eInputSource_Platen);
    job.set_XResolution(parameters.wXResolution);
    job.set_YResolution(parameters.wYResolution);
    job.set_XStart(area.left);
    job.set_YStart(area.top);
    job.set_Width(area.width);
    // A back side comes bottom first, so all of it is needed whatever part of it was asked for.
    job.set_Height(fromFeeder && state.dwDuplex ? state.AdfInfo.dwDuplexMaximumHeight : area.length);
    job.set_Format(form.format);
    job.set_CompressionQFactor(0);
    job.set_ColorSpace(form.colorSpace);
    job.set_BitDepth(form.bitDepth);
    job.set_GrayRendering(eGrayRendering_NTSC);
    // Of the tone settings only brightness, contrast and the threshold can follow the front end;
    // gamma, highlite, shadow and sharpening are the same for every page.
    job.set_ToneMapGamma(kNeutralGamma);
    job.set_ToneMapBrightness(ToneOf(parameters, parameters.tonemap.byBrightness));
    job.set_ToneMapContrast(ToneOf(parameters, parameters.tonemap.byContrast));
    job.set_ToneMapHighlite(kHighlite);
    job.set_ToneMapShadow(kShadow);
    job.set_SharpeningLevel(kNeutralSharpening);
    job.set_NoiseRemoval(0);
    // The threshold decides between black and white, so it has a use only for one-bit pages.
    if (form.colorSpace == eColorSpace_K)
        job.set_ToneMapThreshold(parameters.dwScanOptions & T_BW_THRESHOLD ? parameters.dwBWThreshold
                                                                           : kDefaultThreshold);
    job.set_ContentType(contentType);
}

bool IsOneOf(DWORD choice, DWORD offered)
{
    // Zero and combined flags fail the single-bit test. With 1 and 4 on offer, 4 passes, while 5
    // and 2 are refused.
    return std::has_single_bit(choice) && (choice & offered);
}

} // namespace

STDMETHODIMP CVorelRestScanner::GetBufferInfo(DWORD hSession, SCANNER_PARAMETERS* pScanParam, BUFFER_INFO* pBufferInfo,
                                              DWORD* pdwdErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetBufferInfo", hSession, pdwdErrorCode);
    if (!pScanParam)
        return call = E_POINTER;

    return Locked(call, [&](SessionState&) {
        DWORD bitsPerPixel = 0;
        // The depth comes first because the size check needs it to measure a line in bits.
        if (const HRESULT hr = GetBitsPerPixel(call, *pScanParam, bitsPerPixel); FAILED(hr))
            return hr;
        DWORD width = 0;
        DWORD height = 0;
        if (!GetPixelSize(*pScanParam, bitsPerPixel, width, height))
            return Refuse(call, L"%s the scan area is too large");
        // A caller may pass no buffer record and use the call only to check the parameters.
        if (!pBufferInfo)
            return S_OK;

        // Kept in 64 bits, since adding 7 to round up could pass the 32-bit limit. A line of 2550
        // one-bit pixels has 2550 bits, or 318.75 bytes, and takes 319.
        const uint64_t lineBits = uint64_t{width} * bitsPerPixel;
        pBufferInfo->dwPixelWidth = width;
        pBufferInfo->dwPixelHeight = height;
        pBufferInfo->dwBytesPerLine = static_cast<DWORD>((lineBits + CHAR_BIT - 1) / CHAR_BIT);
        call.Trace(L"GetBufferInfo: width %d * bpp %d / 8 = %4.2f bytes per line", width, bitsPerPixel,
                   static_cast<double>(lineBits) / CHAR_BIT);
        call.Trace(L"GetBufferInfo: bytes per line rounded up to %d", pBufferInfo->dwBytesPerLine);
        if (m_pLog)
            m_pLog->DumpBufferInfo(*pBufferInfo);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::SetScannerParameters(DWORD hSession, SCANNER_PARAMETERS* pScanParam,
                                                     DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetScannerParameters", hSession, pdwErrorCode);
    if (!pScanParam)
        return call = E_POINTER;

    return Locked(call, [&](SessionState& state) {
        if (m_pLog)
            m_pLog->DumpScannerParameters(*pScanParam);
        // Stored before the checks, since CheckSource reads the session's copy.
        state.ScanParams = *pScanParam;
        // This enters Locked a second time for the same session, so Locked must allow nesting. The
        // stored BufferInfo later gives ReadScanEx its line stride and the number of lines that a
        // page may deliver.
        if (const HRESULT hr = GetBufferInfo(hSession, pScanParam, &state.BufferInfo, pdwErrorCode); FAILED(hr)) {
            call.TraceNamed(L"%s can't get buffer info");
            return hr;
        }
        // Comes after GetBufferInfo, which has refused unknown scan modes; CheckDepth would let
        // those pass.
        if (const HRESULT hr = CheckSource(call, state); FAILED(hr))
            return hr;
        call.Trace(L"SetScannerParameters - Passed in:w=%d h=%d Saved: w=%d h=%d", pScanParam->dwWidth,
                   pScanParam->dwLength, state.ScanParams.dwWidth, state.ScanParams.dwLength);
        return S_OK;
    });
}

// Relies on StartPage, which has made sure of m_pRestScan and set m_bAdfScan for this page.
HRESULT CVorelRestScanner::SendRestParams(const SessionState& state)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SendRestParams");
    // StartScan has refused an area that the device cannot be given.
    DeviceArea area;
    GetDeviceArea(state.ScanParams, area);
    call.TraceNamed(L"%s T_SHARPSMOOTH=%d", kNeutralSharpening);
    const EContentType contentType = ContentTypeOf(call, state, m_bAdfScan);

    IScanJob* job = nullptr;
    call = m_pRestScan->GetScanJob(&job);
    if (job) {
        // Gives back the job taken just above, even if Configure throws. It calls the device
        // object directly, because the scanner's own ReleaseScanJob would clear m_pScanJob, which
        // StartPage still uses after this call.
        const XVWinApi::ScopeExit release([this] { m_pRestScan->ReleaseScanJob(); });
        Configure(*job, state, area, contentType);
    }
    return call;
}

STDMETHODIMP CVorelRestScanner::SetCompressionType(DWORD hSession, DWORD dwType, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetCompressionType", hSession, pdwErrorCode);
    return Locked(call, [&](SessionState& state) {
        // The offer comes from the session's compression capabilities; while these are zero, every
        // type is refused.
        if (!IsOneOf(dwType, state.CompressionCaps.dwTypesOfCompression))
            return call.Fail(TERR_INVALID_PARAMETER);
        call.Trace(L"CompressionType = %d (1 = None, 4 = JPEG)", dwType);
        // Takes effect at the next page start, when ImageFormOf reads it.
        state.dwCompressionType = dwType;
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::SetCompressionLongevity(DWORD hSession, DWORD dwLongevity, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetCompressionLongevity", hSession, pdwErrorCode);
    return Locked(call, [&](const SessionState& state) {
        if (!IsOneOf(dwLongevity, state.CompressionCaps.dwCompressionLongevity))
            return call.Fail(TERR_INVALID_PARAMETER);
        call.Trace(L"CompressionLongevity = %d (1 = WireOnly, 2 = PassThru)", dwLongevity);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::SetCompressionOption(DWORD hSession, DWORD dwCompOption, DWORD dwValue,
                                                     DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetCompressionOption", hSession, pdwErrorCode);
    return Locked(call, [&](const SessionState& state) {
        const COMPRESSION_CAPABILITIES& caps = state.CompressionCaps;
        // The mask leaves only the JPEG level option, so any other is refused even when the device
        // offers it. Both ends of the level range are allowed: with a range of 10 to 90, 90 passes
        // and 91 does not.
        if (!IsOneOf(dwCompOption, caps.dwCompressionOptions & T_COMPRESS_OPT_JPEG_LEVEL) ||
            dwValue < caps.dwJPEGLevelMinimum || dwValue > caps.dwJPEGLevelMaximum)
            return call.Fail(TERR_INVALID_PARAMETER);
        call.Trace(L"CompressionOption = JPEGLevel (Value = %d)", dwValue);
        return S_OK;
    });
}
