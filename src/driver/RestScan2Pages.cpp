// The scan session's data path: raw pages pass through, JPEG pages go through the image pipe.

#include "driver/RestScan2.h"
#include "imagepipeline/ConvertColorSpaceTransform.h"
#include "imagepipeline/JPEGDecodeTransform.h"
#include "logging/Log.h"
#include "winapi/KernelApi.h"

#include <climits>
#include <cstring>
#include <utility>

XV_LOG_SOURCE_FILE_AS(QZScanVorelMiniDvr, "RestScan2.cpp");

using namespace XVDeviceModel;
using namespace XVImagePipeline;
using XVWinApi::g_pKernelApi;

namespace XVRestScan {

namespace {

constexpr BYTE kWhite = 0xFF;
constexpr DWORD kMsPerSecond = 1000;
constexpr DWORD kNoDataPauseMs = 100;
constexpr DWORD kExpectedCompression = 5; // decoded bytes to one of JPEG data

// These serve only until the decoder has read the page's header.
constexpr ImageTraits kDefaultTraits = {.lNumCols = 640,
                                        .lBitsPerPixel = 24,
                                        .lNumComponents = 3,
                                        .lXResolution = 300 * kOneDpi,
                                        .lYResolution = 300 * kOneDpi,
                                        .lNumRows = kUnknownRows,
                                        .lSpare1 = 1,
                                        .lSpare2 = 1};

class CStopwatch {
public:
    DWORD ElapsedMs() const { return g_pKernelApi->GetTickCount() - m_start; }

private:
    const DWORD m_start = g_pKernelApi->GetTickCount();
};

template <typename Value>
void LogSetting(IScanJob& job, const wchar_t* name, void (IScanJob::*get)(Value&), const wchar_t* legend = L"")
{
    Value value{};
    (job.*get)(value);
    XV_LOG_INFO(1, L"RESTSCANJOB : m_pIScanJob->%-16s\t= %d%s", name, value, legend);
}

void LogSetting(const wchar_t* name, bool value)
{
    XV_LOG_INFO(1, L"RESTSCANJOB : m_pIScanJob->%-16s\t= %s", name, value ? L"TRUE" : L"FALSE");
}

} // namespace

void CRestScan2::LogScanJobSettings()
{
    XV_LOG_FUNCTION();
    if (!m_pIScanJob) {
        XV_LOG_ERROR(L"CRestScan2::LogScanJobSettings - error - scan job does not exist");
        return;
    }

    constexpr wchar_t kRule[] = L"RESTSCANJOB : ----------------------------------------------";
    IScanJob& job = *m_pIScanJob;
    XV_LOG_INFO(1, kRule);
    LogSetting(job, L"lXRes", &IScanJob::get_XResolution);
    LogSetting(job, L"lYRes", &IScanJob::get_YResolution);
    LogSetting(job, L"XStart", &IScanJob::get_XStart);
    LogSetting(job, L"lWidth", &IScanJob::get_Width);
    LogSetting(job, L"YStart", &IScanJob::get_YStart);
    LogSetting(job, L"lHeight", &IScanJob::get_Height);
    LogSetting(job, L"eFormat", &IScanJob::get_Format, L" (raw=1,jpeg=2)");
    LogSetting(job, L"lCompression", &IScanJob::get_CompressionQFactor);
    LogSetting(job, L"ColorSpace", &IScanJob::get_ColorSpace, L" (1=K,2=Gray,3=Color)");
    LogSetting(job, L"BitDepth", &IScanJob::get_BitDepth, L" (1=1b,2=8b,3=16b)");
    LogSetting(job, L"InputSource", &IScanJob::get_InputSourceType, L" (1=platen,2=adf)");
    LogSetting(job, L"GrayRendering", &IScanJob::get_GrayRendering, L" (1=NTSC,2=Ccd,3=CcdEmu)");
    LogSetting(job, L"TMGamma", &IScanJob::get_ToneMapGamma);
    LogSetting(job, L"TMBrightness", &IScanJob::get_ToneMapBrightness);
    LogSetting(job, L"TMContrast", &IScanJob::get_ToneMapContrast);
    LogSetting(job, L"TMHighlite", &IScanJob::get_ToneMapHighlite);
    LogSetting(job, L"TMShadow", &IScanJob::get_ToneMapShadow);
    LogSetting(job, L"TMThreshold", &IScanJob::get_ToneMapThreshold);
    LogSetting(job, L"Sharpening", &IScanJob::get_SharpeningLevel);
    LogSetting(job, L"NoiseRemoval", &IScanJob::get_NoiseRemoval);
    LogSetting(job, L"ContentType", &IScanJob::get_ContentType, L" (1=photo,2=doc)");
    bool duplex = false;
    bool singlePage = false;
    job.get_AdfOptions(duplex, singlePage);
    LogSetting(L"Duplex", duplex);
    LogSetting(L"SelectSinglePage", singlePage);
    XV_LOG_INFO(1, kRule);
}

HRESULT CRestScan2::StartScan()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (m_bAppAdfJob && m_bFPCancel) {
        XV_LOG_INFO(1, L"StartScan: we are in an app ADF scan job and we detected a cancel in stopscan, report it now");
        XV_RETURN(S_FALSE);
    }
    XV_RETURN_IF_FAILED(IsScanJobPresent());
    DiscardPage();
    LogScanJobSettings();

    const CStopwatch stopwatch;
    // The job's pages are numbered from 1, and a duplex job's back sides are its even pages.
    const DWORD expectedPage = m_pIScanJob->IsADFScanJobInProgress() ? m_pIScanJob->GetPageNumber() + 1 : 1;
    const HRESULT hr = m_pIScanJob->StartScan();
    const DWORD elapsed = stopwatch.ElapsedMs();
    XV_LOG_INFO(1, L"*TIME2A* CRestScan2::StartScan m_pIScanJob->StartScan took %ld seconds %ld  HR 0x%08X \r\n",
                (elapsed + kMsPerSecond / 2) / kMsPerSecond, elapsed, hr);
    XV_RETURN_IF(hr == E_SCAN_CANCELLED || hr == E_SCAN_CANCELLED_HOST, S_FALSE);
    XV_RETURN_IF_FAILED(hr);
    if (const DWORD page = m_pIScanJob->GetPageNumber(); page != expectedPage) {
        m_pIScanJob->AbortScan();
        XV_FAIL(E_FAIL, L"CRestScan2::StartScan: the device numbers the page %lu, where %lu is next", page,
                expectedPage);
    }

    m_bTransferring = true;
    m_pIScanJob->get_Format(m_eFormat);
    XV_RETURN_IF(m_eFormat != eFormat_Jpeg, hr);
    EInputSource source = eInputSource_Unknown;
    m_pIScanJob->get_InputSourceType(source);
    XV_RETURN(SetUpImagePipeLine(source));
}

HRESULT CRestScan2::SetUpImagePipeLine(EInputSource source)
{
    XV_LOG_FUNCTION(L"source=%lu", source);
    const CAutoCriticalSection lock(m_csCalls);
    try {
        auto converter = std::make_unique<CConvertColorSpaceTransform>();
        converter->m_dwParams[0] = ColorConversion_YCbCrToRGB;
        auto pipe = std::make_unique<CImagePipe>();
        pipe->AddTransform(std::make_unique<CJPEGDecodeTransform>());
        pipe->AddTransform(std::move(converter));

        // The feeder learns how long a page is only when it has passed.
        ImageTraits traits = kDefaultTraits;
        if (source == eInputSource_Adf) {
            XV_LOG_INFO(1, L"CRestScan2::SetUpImagePipeLine ADF Scan - forcing use of DNL height");
            traits.lUseDNLHeight = 1;
        }
        XV_FAIL_IF(pipe->ipSetDefaultInputTraits(&traits) != IP_DONE, E_FAIL,
                   L"CRestScan2::SetUpImagePipeLine ipSetDefaultInputTraits error");

        m_pImagePipe = std::move(pipe);
        m_ReadDone = m_IP_DONEreached = m_bFrameChecked = m_bStoppedAtDataEnd = false;
        m_lRowsDue = m_lImageRows = kUnknownRows;
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CRestScan2::ReadScan(BYTE* buffer, DWORD bytesRequested, DWORD* bytesRead)
{
    XV_LOG_FUNCTION(L"bytesRequested=%lu", bytesRequested);
    const CAutoCriticalSection lock(m_csCalls);
    ::SetEvent(m_hActivityEvent.get());
    if (bytesRequested == 0) {
        XV_LOG_INFO(1, L"ReadScan: 0 bytes requested");
        return S_OK;
    }
    *bytesRead = 0;
    XV_RETURN_IF_FAILED(m_pageFailure);
    XV_RETURN_IF_FAILED(IsScanJobPresent());

    const CStopwatch stopwatch;
    HRESULT hr = S_OK;
    if (m_pImagePipe)
        hr = UseImagePipeLine(buffer, bytesRequested, bytesRead);
    else if (hr = m_pIScanJob->ReadScan(buffer, bytesRequested, *bytesRead); hr == E_SCAN_CANCELLED_HOST)
        hr = E_SCAN_CANCELLED;
    XV_LOG_INFO(2, L"CRestScan2::ReadScan: %lu bytes took %lu ms", *bytesRead, stopwatch.ElapsedMs());

    if (FAILED(hr))
        m_pageFailure = hr;
    else if (!m_pImagePipe && hr == S_FALSE)
        m_bTransferring = false;
    XV_RETURN(hr);
}

HRESULT CRestScan2::UseImagePipeLine(BYTE* buffer, DWORD bytesRequested, DWORD* bytesRead)
{
    XV_LOG_FUNCTION();
    if (m_IP_DONEreached) {
        std::memset(buffer, kWhite, bytesRequested);
        *bytesRead = bytesRequested;
        XV_LOG_INFO(1, L"CRestScan2::UseImagePipeLine = m_IP_DONEreached faking white data %d", bytesRequested);
        return S_OK;
    }

    DWORD produced = 0;
    if (const HRESULT hr = Decode(buffer, bytesRequested, produced); FAILED(hr)) {
        Delete_pInBuffer();
        XV_RETURN(hr);
    }
    *bytesRead = produced;
    // The read that finishes the image says so, even when the image fills it exactly: a front end that reads until
    // S_FALSE would otherwise be given white lines for ever.
    if (m_IP_DONEreached) {
        XV_LOG_INFO(1, L"CRestScan2::UseImagePipeLine m_IP_DONEreached at end of func");
        m_ReadDone = false;
        Delete_pInBuffer();
        XV_RETURN(S_FALSE);
    }
    XV_RETURN(produced < bytesRequested ? S_FALSE : S_OK);
}

// Runs the pipe until the buffer is full or the image has ended.
HRESULT CRestScan2::Decode(BYTE* buffer, DWORD bytesRequested, DWORD& produced)
{
    const DWORD pieceSize =
        bytesRequested < kExpectedCompression ? bytesRequested : bytesRequested / kExpectedCompression;
    while (produced < bytesRequested && !m_IP_DONEreached) {
        const HRESULT read = m_ReadDone || m_pInBuffer ? S_OK : ReadPiece(pieceSize);
        XV_RETURN_IF_FAILED(read);
        if (m_bPCCancel) {
            XV_LOG_INFO(1, L"%s: m_bPCCancel is true so set HR=E_SCAN_CANCELLED", L"CRestScan2::UseImagePipeLine");
            StopJob();
            return E_SCAN_CANCELLED;
        }

        const Status status = Convert(buffer, bytesRequested, produced);
        HRESULT stopped = S_OK;
        if (read == S_FALSE) {
            XV_LOG_INFO(1, L"CRestScan2::HR == S_FALSE - done reading from device switch HR to S_OK");
            m_ReadDone = true;
            stopped = StopJob();
            m_bStoppedAtDataEnd = SUCCEEDED(stopped);
        }
        // A cancel explains data that the decoder cannot use.
        XV_FAIL_IF(stopped == E_SCAN_CANCELLED, stopped, L"CRestScan2::UseImagePipeLine: the job was cancelled");
        if (const HRESULT hr = CheckImage(status); FAILED(hr)) {
            m_bImageFailed = true;
            return hr;
        }
        XV_RETURN_IF_FAILED(stopped);
    }
    return S_OK;
}

// Waits for the page's next piece of data. S_FALSE when it is the last, which may be empty.
HRESULT CRestScan2::ReadPiece(DWORD size)
{
    m_ulInBufferBytes = m_ulInBufferOffset = 0;
    try {
        m_pInBuffer = std::make_unique_for_overwrite<BYTE[]>(size);
    } catch (const std::bad_alloc& error) {
        XV_FAIL(E_FAIL, L"CRestScan2::Initialize -- failed to allocate m_pInBuffer, %S", error.what());
    }

    for (;;) {
        const CStopwatch stopwatch;
        const HRESULT hr = m_pIScanJob->ReadScan(m_pInBuffer.get(), size, m_ulInBufferBytes);
        XV_LOG_INFO(2, L"CRestScan2::UseImagePipeLine: reading %lu bytes took %lu ms", m_ulInBufferBytes,
                    stopwatch.ElapsedMs());
        XV_FAIL_IF_FAILED(hr, L"CRestScan2::UseImagePipeLine: the job's ReadScan failed, hr = 0x%08X", hr);
        if (hr != S_OK || m_ulInBufferBytes > 0 || m_bPCCancel)
            return hr;
        g_pKernelApi->Sleep(kNoDataPauseMs);
    }
}

// One step of the pipe, which takes the absence of input as the end of the data.
Status CRestScan2::Convert(BYTE* buffer, DWORD bytesRequested, DWORD& produced)
{
    const DWORD available = m_ulInBufferBytes - m_ulInBufferOffset;
    const BYTE* input = available > 0 ? m_pInBuffer.get() + m_ulInBufferOffset : nullptr;
    DWORD inUsed = 0;
    DWORD inNextPos = 0;
    DWORD outUsed = 0;
    DWORD outThisPos = 0;
    const CStopwatch stopwatch;
    const Status status = m_pImagePipe->ipConvert(available, input, &inUsed, &inNextPos, bytesRequested - produced,
                                                  buffer + produced, &outUsed, &outThisPos);
    XV_LOG_INFO(2, L"CRestScan2::UseImagePipeLine: converting %lu bytes took %lu ms", inUsed, stopwatch.ElapsedMs());
    m_ulInBufferOffset += inUsed;
    produced += outUsed;

    if (status & IP_DONE) {
        ImageTraits traits;
        m_pImagePipe->ipGetImageTraits(nullptr, &traits);
        XV_LOG_INFO(1, L"CRestScan2::UseImagePipeLine: the image is done, lNumRows = %ld", traits.lNumRows);
        m_IP_DONEreached = true;
    }
    if (m_ulInBufferOffset == m_ulInBufferBytes)
        Delete_pInBuffer();
    return status;
}

// The driver core cuts the decoded bytes into lines of the job's length, so an image of another shape would come out
// as lines that are not its rows, and one that ends before its last row as a page cut short.
HRESULT CRestScan2::CheckImage(Status status)
{
    XV_FAIL_IF(status & (IP_ERROR | IP_INPUT_OVERRUN), E_FAIL,
               L"CRestScan2::UseImagePipeLine: ipConvert problem. %x returning E_FAIL", status);
    if (ImageTraits frame; !m_bFrameChecked && m_pImagePipe->ipGetHeaderTraits(&frame) == IP_DONE) {
        m_bFrameChecked = true;
        XV_RETURN_IF_FAILED(CheckFrame(frame));
    }
    if (ImageTraits image; status & IP_DONE) {
        m_pImagePipe->ipGetImageTraits(nullptr, &image);
        m_lImageRows = image.lNumRows;
        XV_FAIL_IF(m_lImageRows < m_lRowsDue, E_FAIL,
                   L"CRestScan2::UseImagePipeLine: the JPEG ended after %ld of its %ld rows", m_lImageRows, m_lRowsDue);
        // Once the data has ended, the job has said how many lines the page has.
        XV_RETURN_IF(m_ReadDone, CheckStatedLines(m_lImageRows));
    }
    return S_OK;
}

// A page is as long as the job says at its end, as a raw page of fewer bytes fails too. A job that says nothing, or
// describes a short sheet as short, leaves the page as its image is.
HRESULT CRestScan2::CheckStatedLines(LONG imageRows) const
{
    const DWORD stated = m_pIScanJob->GetTotalLines();
    XV_FAIL_IF(imageRows != kUnknownRows && std::cmp_less(imageRows, stated), E_FAIL,
               L"CRestScan2::UseImagePipeLine: the JPEG has %ld rows of the %lu lines that its job states", imageRows,
               stated);
    return S_OK;
}

// The feeder's height is left to DNL or the end of the data. On the platen the job's height holds where it states one,
// also when the frame leaves its own height to DNL or the end of the data. A job that cannot tell its size leaves
// nothing to check the image by, and fails the page.
HRESULT CRestScan2::CheckFrame(const ImageTraits& frame)
{
    DWORD width = 0;
    DWORD height = 0;
    EColorSpace colorSpace = eColorSpace_Unknown;
    XV_FAIL_IF_FAILED(m_pIScanJob->get_ImageWidth(width), L"CRestScan2::UseImagePipeLine: the job's width is unknown");
    XV_FAIL_IF_FAILED(m_pIScanJob->get_ImageHeight(height),
                      L"CRestScan2::UseImagePipeLine: the job's height is unknown");
    const bool widthStated = width != 0;
    const bool heightStated = height != 0;
    m_pIScanJob->get_ColorSpace(colorSpace);
    constexpr LONG kGrayComponents = 1;
    constexpr LONG kColorComponents = 3;
    const LONG components = colorSpace == eColorSpace_Color  ? kColorComponents
                            : colorSpace == eColorSpace_Gray ? kGrayComponents
                                                             : frame.lNumComponents;
    XV_LOG_INFO(1,
                L"CRestScan2::UseImagePipeLine: the JPEG is %ld x %ld with %ld components, the job %lu x %lu with %ld",
                frame.lNumCols, frame.lNumRows, frame.lNumComponents, width, height, components);

    const bool fits = (!widthStated || std::cmp_equal(frame.lNumCols, width)) && frame.lNumComponents == components &&
                      (!heightStated || frame.lNumRows == kUnknownRows || std::cmp_equal(frame.lNumRows, height));
    XV_FAIL_IF(!fits, E_FAIL, L"CRestScan2::UseImagePipeLine: the JPEG is not of the job's shape");

    EInputSource source = eInputSource_Unknown;
    m_pIScanJob->get_InputSourceType(source);
    m_lRowsDue = frame.lNumRows;
    if (m_lRowsDue == kUnknownRows && heightStated && source != eInputSource_Adf)
        m_lRowsDue = static_cast<LONG>(std::min<DWORD>(height, LONG_MAX));
    return S_OK;
}

HRESULT CRestScan2::StopJob()
{
    bool bFPCancel = false;
    m_bTransferring = false;
    return m_pIScanJob->StopScan(bFPCancel, false);
}

bool CRestScan2::IsImageComplete()
{
    const CAutoCriticalSection lock(m_csCalls);
    return m_pImagePipe && m_IP_DONEreached && SUCCEEDED(m_pageFailure);
}

HRESULT CRestScan2::StopScan(bool* bFPCancel, bool keepDeviceJob)
{
    XV_LOG_FUNCTION(L"keepDeviceJob=%d", keepDeviceJob);
    XV_RETURN(StopPage(EPageStop::Caller, *bFPCancel, keepDeviceJob));
}

HRESULT CRestScan2::StopPage(EPageStop stop, bool& bFPCancel, bool keepDeviceJob)
{
    XV_LOG_FUNCTION(L"stop=%d keepDeviceJob=%d", static_cast<int>(stop), keepDeviceJob);
    const CAutoCriticalSection lock(m_csCalls);
    const bool imageFailed = m_bImageFailed;
    // An image may end before its data does, and the job tells the page's lines only at the end of the data.
    const LONG imageRows = m_pImagePipe && m_IP_DONEreached ? m_lImageRows : kUnknownRows;
    const bool stoppedAtDataEnd = std::exchange(m_bStoppedAtDataEnd, false);
    DiscardPage();
    if (!m_pIScanJob) {
        XV_LOG_INFO(1, L"%s: m_pIScanJob == NULL.  No scan to stop.", xvFunctionName.data());
        return S_OK;
    }

    // A job of another make can be stopped only as its caller's.
    auto* pageStop = dynamic_cast<IPageStop*>(m_pIScanJob.get());
    HRESULT hr = S_OK;
    if (stop == EPageStop::CallerBeforeItsLastLine && stoppedAtDataEnd && !imageFailed) {
        // The decoder took the last of the page's data, and its job's page ended then, before the caller stopped short
        // of the page's last line: that is the caller's cancel still, and a job that goes on to its next sheet ends.
        m_pIScanJob->AbortScan();
        bFPCancel = true;
        hr = E_SCAN_CANCELLED;
    } else {
        hr = pageStop ? pageStop->StopPage(stop, bFPCancel, keepDeviceJob)
                      : m_pIScanJob->StopScan(bFPCancel, keepDeviceJob);
    }
    // Behind an image that the decoder refused, the job's cancel was the driver's, and not the caller's.
    if (hr == E_SCAN_CANCELLED && imageFailed) {
        XV_LOG_ERROR(L"%s: the page's image was not usable, and its job reads as cancelled", xvFunctionName.data());
        bFPCancel = false;
        hr = E_FAIL;
    }
    if (hr == E_SCAN_CANCELLED) {
        XV_LOG_INFO(1, L"%s: FP cancel detected, report back if StartScan is called.", xvFunctionName.data());
        m_bFPCancel = true;
    }
    if (!m_pIScanJob->IsADFScanJobInProgress())
        SetCancel(false);
    UnsubscribeIfDue();
    // The device knows nothing of what the decoder found, and may well report a good page.
    XV_FAIL_IF(SUCCEEDED(hr) && imageFailed, E_FAIL, L"%s: the page's image was not usable", xvFunctionName.data());
    XV_RETURN_IF_FAILED(hr);
    XV_RETURN_IF_FAILED(CheckStatedLines(imageRows));
    XV_RETURN(hr);
}

void CRestScan2::DiscardPage()
{
    Delete_pInBuffer();
    CRestScan2::DeleteImagePipeLine();
    m_ulInBufferBytes = m_ulInBufferOffset = 0;
    m_bTransferring = false;
    m_pageFailure = S_OK;
    m_bImageFailed = false;
}

void CRestScan2::DeleteImagePipeLine()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (!m_pImagePipe)
        return;
    XV_LOG_INFO(1, L"CRestScan2::DeleteImagePipeLine Delete Image Pipe");
    m_pImagePipe.reset();
}

void CRestScan2::Delete_pInBuffer()
{
    if (!m_pInBuffer)
        return;
    m_pInBuffer.reset();
    XV_LOG_INFO(2, L"CRestScan2::Delete_pInBuffer Delete m_pInBuffer");
}

} // namespace XVRestScan
