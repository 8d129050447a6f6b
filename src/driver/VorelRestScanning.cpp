// The driver core: one page, from its start to its stop.

#include "devicemodel/scan/IPageStop.h"
#include "driver/ImageLines.h"
#include "driver/ScanUnits.h"
#include "driver/VorelRest.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"

#include <algorithm>
#include <new>

using namespace XVDeviceModel;
using XVWinApi::g_pKernelApi;

namespace {

constexpr DWORD kChunkLines = 128;

template <typename Value>
Value Setting(IScanJob& job, void (IScanJob::*get)(Value&))
{
    Value value{};
    (job.*get)(value);
    return value;
}

// Not initialised: a short side touches only as much memory as it fills. Null when there is not enough.
std::unique_ptr<BYTE[]> Allocate(size_t bytes)
{
    try {
        return std::make_unique_for_overwrite<BYTE[]>(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Stores the lines mirrored, each in front of the one before, the first just in front of `end`.
void StoreTurned(IScanJob& job, const BYTE* source, DWORD lines, DWORD lineBytes, BYTE* end)
{
    const EColorSpace colorSpace = Setting(job, &IScanJob::get_ColorSpace);
    const uint64_t pixels = UnitsToPixels(Setting(job, &IScanJob::get_Width), Setting(job, &IScanJob::get_XResolution));
    for (; lines > 0; --lines, source += lineBytes) {
        end -= lineBytes;
        std::memcpy(end, source, lineBytes);
        MirrorLine({end, lineBytes}, colorSpace, static_cast<size_t>(std::min<uint64_t>(pixels, MAXDWORD)));
    }
}

} // namespace

STDMETHODIMP CVorelRestScanner::StartScan(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::StartScan", hSession, pdwErrorCode);
    m_bCancelReceived = false;
    if (m_pRestScan)
        m_pRestScan->SetCancel(false);

    return Locked(call, [&](SessionState& state) {
        // The device would otherwise go on sending the page that was never stopped.
        if (m_bPageOpen)
            StopDevicePage(call, state);
        ForgetPage();

        if (const HRESULT hr = StartPage(call, state); FAILED(hr) || !m_bBackSide)
            return hr;
        // After an exception too the buffer holds lines that were never written, which no read may deliver.
        const HRESULT hr = call.Run([&] { return StoreBackSide(call, state); });
        if (FAILED(hr))
            m_backsideError = *pdwErrorCode;
        return hr;
    });
}

HRESULT CVorelRestScanner::StartPage(CHRESULT2& call, SessionState& state)
{
    m_bAdfScan = state.ScanParams.wScanMethod == T_METHOD_ADF;
    m_bBackSide = false;
    const bool duplex = m_bAdfScan && state.dwDuplex;
    if (!m_pRestScan) {
        call.Trace(L"StartScan - m_pRestScan is null - return E_FAIL");
        return E_FAIL;
    }
    if (FAILED(HoldScanJob())) {
        call.Trace(L"StartScan - pIScanJob is null - return E_FAIL");
        return E_FAIL;
    }

    call.Trace(L"StartScan - Params: w=%d h=%d", state.ScanParams.dwWidth, state.ScanParams.dwLength);
    // The device scans in 1/300 inch, and must deliver the very pixels that GetBufferInfo has promised.
    if (DeviceArea area; !GetDeviceArea(state.ScanParams, area)) {
        call.Trace(L"StartScan - the area in pixels is not one that the device can scan at this resolution");
        return call.Fail(TERR_INVALID_PARAMETER);
    }
    if (const HRESULT hr = SendRestParams(state); FAILED(hr)) {
        call.Trace(L"StartScan - Failed SendRestParams - return hr=0x%08X", hr);
        return hr;
    }
    if (m_bAdfScan) {
        m_pScanJob->set_AdfOptions(duplex, m_bSinglePageFlow);
        call.Trace(L"StartScan: pIScanJob->set_AdfOptions duplex=%d singlepage=%d", duplex, m_bSinglePageFlow);
    }

    const HRESULT started = m_pRestScan->StartScan();
    if (const HRESULT hr = started == S_FALSE ? E_SCAN_CANCELLED : started; FAILED(hr)) {
        MapHResultToScannerError(hr, call.ErrorCode());
        ReleaseScanJob();
        return hr;
    }

    m_bPageOpen = true;
    m_bBackSide = duplex && m_pScanJob->GetPageNumber() % 2 == 0;
    state.dwLinesDelivered = 0;
    // A short back side has lowered the limit, and must not cut off the pages after it. The feeder's length rounds to
    // the nearest line, which may be one more than GetBufferInfo has promised.
    if (m_bAdfScan)
        state.dwLineLimit = std::min(FeederPageLines(state.ScanParams), state.BufferInfo.dwPixelHeight);
    // Without the length of its lines no line of the page can be read: the page is given up with its job, and every
    // read refused. The failure is the job's own, which the front end gets as it is, with no error code.
    if (const HRESULT hr = m_pScanJob->get_BytesPerLine(state.dwDeviceBytesPerLine); FAILED(hr)) {
        call.Trace(L"StartScan - the job does not tell the bytes per line, hr=0x%08X", hr);
        state.dwDeviceBytesPerLine = 0;
        bool bFPCancel = false;
        m_pRestScan->StopScan(&bFPCancel, false);
        m_bPageOpen = false;
        ReleaseScanJob();
        return hr;
    }
    return S_OK;
}

// The back side of a sheet passes the sensor upside down, so it is read whole and kept turned by 180 degrees.
HRESULT CVorelRestScanner::StoreBackSide(CHRESULT2& call, SessionState& state)
{
    state.dwBacksideOffset = 0;
    const DWORD lineBytes = state.dwDeviceBytesPerLine;
    const DWORD resolution = Setting(*m_pScanJob, &IScanJob::get_YResolution);
    const uint64_t mostLines = UnitsToPixels(state.AdfInfo.dwDuplexMaximumHeight, resolution);
    // Lines wider than the caller's could never be read, so the device's width takes no memory before it is believed.
    if (lineBytes == 0 || lineBytes > state.BufferInfo.dwBytesPerLine ||
        std::max<uint64_t>(mostLines, kChunkLines) > MAXDWORD / lineBytes)
        return call.Fail(TERR_INVALID_PARAMETER);

    const auto bufferLines = static_cast<DWORD>(mostLines);
    const size_t chunkBytes = size_t{kChunkLines} * lineBytes;
    const std::unique_ptr<BYTE[]> chunk = Allocate(chunkBytes);
    m_backsideBytes = size_t{bufferLines} * lineBytes;
    m_pBacksideBuffer = chunk ? Allocate(m_backsideBytes) : nullptr;
    if (!m_pBacksideBuffer) {
        call.TraceAt(TraceLevel::kError, L"memory allocation failure for backside pages");
        return call.Fail(TERR_OUT_OF_MEMORY);
    }

    DWORD linesLeft = bufferLines;
    const HRESULT hr = ReadBackSide(call, {chunk.get(), chunkBytes}, linesLeft);
    if (FAILED(hr)) {
        call.Trace(L"Duplex page failed scan, releasing scan job.");
        ReleaseScanJob();
        return hr;
    }

    DWORD firstLine = 0;
    if (hr == S_FALSE) {
        const DWORD linesRead = bufferLines - linesLeft;
        const SCANNER_PARAMETERS& asked = state.ScanParams;
        state.dwLineLimit =
            static_cast<DWORD>(std::min<uint64_t>(linesRead, PixelsOf(asked, asked.dwLength, resolution)));
        firstLine =
            static_cast<DWORD>(std::min<uint64_t>(PixelsOf(asked, asked.dwTop, resolution) + linesLeft, bufferLines));
        call.Trace(L"Backside lines = %d", linesRead);
    }
    state.dwBacksideOffset = firstLine * lineBytes;
    state.dwLineLimit = std::min(state.dwLineLimit, bufferLines - firstLine);
    return S_OK;
}

// Fills the back-side buffer from its end. S_FALSE when the data has ended, S_OK when the buffer is full before that.
HRESULT CVorelRestScanner::ReadBackSide(CHRESULT2& call, std::span<BYTE> chunk, DWORD& linesLeft)
{
    const auto lineBytes = static_cast<DWORD>(chunk.size() / kChunkLines);
    const DWORD startTick = g_pKernelApi->GetTickCount();
    while (linesLeft > 0) {
        const DWORD wanted = std::min(linesLeft, kChunkLines);
        call.Trace(L"Starting duplex m_pRestScan->ReadScan lines =%d, bytes=%d", wanted, wanted * lineBytes);
        DWORD bytesRead = 0;
        // An image that ended just with a chunk would go on as white, which the turn would put at the top.
        const HRESULT hr = m_pRestScan->IsImageComplete()
                               ? S_FALSE
                               : m_pRestScan->ReadScan(chunk.data(), wanted * lineBytes, &bytesRead);
        const DWORD lines = bytesRead / lineBytes;
        call.Trace(L" .. Done, result hr=0x%08X, bytesRead=%d (%d lines), tick=%d", hr, bytesRead, lines,
                   g_pKernelApi->GetTickCount() - startTick);

        const bool more = hr == S_OK && bytesRead > 0;
        if (m_bCancelReceived) {
            call.Trace(L"A cancel has been received");
            *call.ErrorCode() = TERR_CANCEL_PRESSED;
            if (!more)
                return E_FAIL;
        } else if (FAILED(hr)) {
            MapHResultToScannerError(hr, call.ErrorCode());
            return E_FAIL;
        }

        StoreTurned(*m_pScanJob, chunk.data(), lines, lineBytes,
                    m_pBacksideBuffer.get() + size_t{linesLeft} * lineBytes);
        linesLeft -= lines;
        if (!more) {
            call.Trace(L"Duplex: End of ScanData to Read (ReadScan returns S_FALSE)");
            return S_FALSE;
        }
    }
    return S_OK;
}

STDMETHODIMP CVorelRestScanner::ReadScan(DWORD hSession, BYTE* pbyBuffer, DWORD dwBytes, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ReadScan", hSession, pdwErrorCode);
    if (!pbyBuffer)
        return call = E_POINTER;
    return Checked(call, [&] {
        DWORD bytesRead = 0;
        return ReadScanEx(hSession, pbyBuffer, dwBytes, &bytesRead, pdwErrorCode);
    });
}

STDMETHODIMP CVorelRestScanner::ReadScanEx(DWORD hSession, BYTE* pbyBuffer, DWORD dwBytes, DWORD* pdwBytesRead,
                                           DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ReadScanEx", hSession, pdwErrorCode);
    if (!pbyBuffer)
        return call = E_POINTER;
    return Query(call, pdwBytesRead, [&](SessionState& state) {
        return ReadLines(call, state, {pbyBuffer, dwBytes}, *pdwBytesRead);
    });
}

HRESULT CVorelRestScanner::ReadLines(CHRESULT2& call, SessionState& state, std::span<BYTE> buffer, DWORD& bytesRead)
{
    const DWORD stride = state.BufferInfo.dwBytesPerLine;
    const DWORD lineBytes = state.dwDeviceBytesPerLine;
    if (stride == 0 || buffer.size() % stride != 0) {
        call.TraceNamed(L"%s mismatch scan lines");
        return call.Fail(TERR_INVALID_PARAMETER);
    }

    // The lines are read straight into the caller's buffer, which saves a copy of every byte of the page.
    DWORD delivered = 0;
    const XVWinApi::ScopeExit spread([&] { SpreadLines(buffer, delivered, lineBytes, stride); });
    if (lineBytes == 0 || lineBytes > stride) {
        call.Trace(L"Error: BytesPerLine mismatch Src=%d > Dest=%d", lineBytes, stride);
        return call.Fail(TERR_INVALID_PARAMETER);
    }

    // Whatever the device sends, a page has no more lines than GetBufferInfo has promised. Outside a page, the read
    // is the job's to answer.
    const auto wanted = static_cast<DWORD>(buffer.size() / stride);
    const DWORD limit = m_bAdfScan ? state.dwLineLimit : state.BufferInfo.dwPixelHeight;
    DWORD lines =
        m_bAdfScan || m_bPageOpen ? std::min(wanted, limit - std::min(state.dwLinesDelivered, limit)) : wanted;
    const bool platenPage = !m_bAdfScan && m_bPageOpen;
    bool dataEnded = false;
    HRESULT hr = S_OK;
    if (m_bAdfScan && m_bBackSide)
        hr = CopyBackSideLines(call, state, lineBytes, buffer.data(), lines);
    else if (lines > 0 || !platenPage)
        hr = ReadDeviceLines(call, lineBytes, buffer.data(), lines, dataEnded);
    if (SUCCEEDED(hr) && platenPage)
        hr = EndPlatenRead(call, state, buffer.subspan(size_t{lines} * lineBytes), lines, lines < wanted, dataEnded);
    if (FAILED(hr))
        return hr;

    delivered = lines;
    state.dwLinesDelivered += lines;
    bytesRead = lines * stride;
    if (m_bAdfScan)
        return dataEnded || lines < wanted ? call.Fail(TERR_SCANNER_END_OF_PAGE) : hr;
    return dataEnded ? S_FALSE : hr;
}

// A platen page ends with its data, or at the lines that GetBufferInfo has promised. Behind those it usually ends too,
// and its end is read as the end of any page is: the page may fail there. The lines of this read are good, so a
// failure behind them is told by the next read; it fails this one only when it has none. S_FALSE ends the page.
HRESULT CVorelRestScanner::EndPlatenRead(CHRESULT2& call, const SessionState& state, std::span<BYTE> rest, DWORD lines,
                                         bool belowWanted, bool dataEnded)
{
    if (dataEnded)
        return S_FALSE;
    const bool atLimit = state.dwLinesDelivered + lines >= state.BufferInfo.dwPixelHeight;
    if (!atLimit || !belowWanted)
        return S_OK;
    const HRESULT end = LookForTheEndOfData(state.dwDeviceBytesPerLine, rest);
    if (SUCCEEDED(end))
        return S_FALSE;
    if (lines > 0)
        return S_OK;
    MapHResultToScannerError(end, call.ErrorCode());
    return E_FAIL;
}

// A line more than promised is dropped, and whatever else the device sends is thrown away when the page is stopped.
// The scan remembers a failure for its next read.
HRESULT CVorelRestScanner::LookForTheEndOfData(DWORD lineBytes, std::span<BYTE> scratch)
{
    DWORD bytesRead = 0;
    return m_pRestScan->ReadScan(scratch.data(), lineBytes, &bytesRead);
}

HRESULT CVorelRestScanner::CopyBackSideLines(CHRESULT2& call, const SessionState& state, DWORD lineBytes, BYTE* buffer,
                                             DWORD& lines)
{
    if (m_backsideError != TERR_NONE)
        return call.Fail(m_backsideError);
    if (!m_pBacksideBuffer)
        return call.Fail(TERR_OUT_OF_MEMORY);

    // SetScannerParameters may have raised the line limit since the side was stored.
    const auto start = static_cast<size_t>(
        std::min<uint64_t>(state.dwBacksideOffset + uint64_t{state.dwLinesDelivered} * lineBytes, m_backsideBytes));
    lines = std::min(lines, static_cast<DWORD>((m_backsideBytes - start) / lineBytes));
    std::memcpy(buffer, m_pBacksideBuffer.get() + start, size_t{lines} * lineBytes);
    return S_OK;
}

HRESULT CVorelRestScanner::ReadDeviceLines(CHRESULT2& call, DWORD lineBytes, BYTE* buffer, DWORD& lines,
                                           bool& dataEnded)
{
    call.Trace(L"Starting m_pRestScan->ReadScan bytesRequesting=%d", lines * lineBytes);
    if (!m_pRestScan)
        return E_FAIL;
    // Outside a page too the read needs a job, which then stays until StopScan like a page's.
    DWORD bytesRead = 0;
    HRESULT hr = lines > 0 ? HoldScanJob() : S_OK;
    if (SUCCEEDED(hr))
        hr = m_pRestScan->ReadScan(buffer, lines * lineBytes, &bytesRead);
    call.Trace(L"Finished m_pRestScan->ReadScan bytesRead=%d hr=0x%08X", bytesRead, hr);

    if (m_bCancelReceived) {
        call.Trace(L"A cancel has been received - from user");
        return call.Fail(TERR_CANCEL_PRESSED);
    }
    if (FAILED(hr)) {
        MapHResultToScannerError(hr, call.ErrorCode());
        return E_FAIL;
    }
    dataEnded = hr == S_FALSE || bytesRead == 0;
    if (dataEnded)
        call.Trace(L"End of ScanData to Read");
    lines = bytesRead / lineBytes;
    return hr;
}

STDMETHODIMP CVorelRestScanner::StopScan(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::StopScan", hSession, pdwErrorCode);
    return Locked(call, [&](SessionState& state) {
        if (state.ScanParams.wScanMethod == T_METHOD_ADF) {
            call.Trace(L"ADF stack: duplicate=%d", state.wAdfStackCount);
            if (state.wAdfStackCount > 0)
                --state.wAdfStackCount;
        }
        if (!m_pRestScan)
            return S_OK;

        const XVWinApi::ScopeExit endPage([this] {
            ReleaseScanJob();
            ForgetPage();
        });
        const HRESULT hr = StopDevicePage(call, state);
        if (m_bCancelReceived) {
            call.Trace(L"A cancel has been received - from user");
            return call.Fail(TERR_CANCEL_PRESSED);
        }
        if (SUCCEEDED(hr))
            return hr;
        MapHResultToScannerError(hr, pdwErrorCode);
        return E_FAIL;
    });
}

HRESULT CVorelRestScanner::StopDevicePage(const CHRESULT2& call, const SessionState& state)
{
    // A duplex job asks for more lines than the page has, and leaving the rest unread is no reason to cancel it. Nor
    // is a platen page that goes on behind the lines that GetBufferInfo has promised: however much of it is left, the
    // rest is read and thrown away, and the page ends as its job says.
    const bool pageRead = m_bAdfScan ? state.dwDuplex && state.dwLinesDelivered >= state.dwLineLimit
                                     : m_bPageOpen && state.dwLinesDelivered >= state.BufferInfo.dwPixelHeight;
    const bool keepDeviceJob = pageRead && !m_bCancelReceived;
    const DWORD limit = m_bAdfScan ? state.dwLineLimit : state.BufferInfo.dwPixelHeight;
    const bool allLines = limit > 0 && state.dwLinesDelivered >= limit;
    // Behind all of its lines the rest of a page that still comes is given up here, unless its job is kept: the job
    // then knows a cancel that it makes as the driver's own, and how the page ended is the job's to say.
    // A back side has been read whole at its start, so the job cannot tell that the caller stops short of its last
    // line.
    const bool shortOfABackSide = m_bAdfScan && m_bBackSide && m_pBacksideBuffer && m_backsideError == TERR_NONE &&
                                  !keepDeviceJob && !allLines && !m_bCancelReceived;
    const EPageStop stop = allLines && !keepDeviceJob && !m_bCancelReceived ? EPageStop::Driver
                           : shortOfABackSide                               ? EPageStop::CallerBeforeItsLastLine
                                                                            : EPageStop::Caller;
    bool bFPCancel = false;
    auto* pageStop = dynamic_cast<IPageStop*>(m_pRestScan);
    const HRESULT hr = pageStop ? pageStop->StopPage(stop, bFPCancel, keepDeviceJob)
                                : m_pRestScan->StopScan(&bFPCancel, keepDeviceJob);
    call.Trace(L"Finished m_pRestScan->StopScan hr=0x%08X", hr);
    return hr;
}

// However the front end orders its calls, the job is held at most once and released only when it is held.
HRESULT CVorelRestScanner::HoldScanJob()
{
    return m_pScanJob ? S_OK : m_pRestScan->GetScanJob(&m_pScanJob);
}

void CVorelRestScanner::ReleaseScanJob()
{
    if (std::exchange(m_pScanJob, nullptr))
        m_pRestScan->ReleaseScanJob();
}

void CVorelRestScanner::ForgetPage()
{
    m_bPageOpen = false;
    m_pBacksideBuffer.reset();
    m_backsideError = TERR_NONE;
}
