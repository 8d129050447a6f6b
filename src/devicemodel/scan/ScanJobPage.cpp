#include "devicemodel/common/HTTPExchange.h"
#include "devicemodel/scan/Polling.h"
#include "devicemodel/scan/ScanJob.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE_AS(KOSM_Scan, "ScanJob.cpp");

namespace XVDeviceModel {

namespace {

// About 3.2 MB of a page are read ahead of the caller.
constexpr DWORD kTransferBufferSize = 0x1FFF8;
constexpr DWORD kTransferBufferCount = 25;

constexpr DWORD kPostScanLimitMs = 10000;

constexpr bool IsCancelled(EPageState state)
{
    return state == ePageState_CanceledByHost || state == ePageState_CanceledByDevice;
}

// The device takes a moment to write down how a page has ended. The host's cancel ends the wait.
template <class Read>
HRESULT ReadOnceWritten(Read read, const std::atomic<bool>& cancel)
{
    HRESULT hr = read();
    const auto notWritten = [&] { return hr == E_SM_INFORMATIONNOTSUPPLIED && !cancel; };
    PollWhile(kPostScanLimitMs, notWritten, [&] { hr = read(); });
    return hr;
}

constexpr bool IsFailureThatNoCancelExplains(HRESULT hr)
{
    return FAILED(hr) && hr != E_SCAN_CANCELLED_HOST && hr != E_SCAN_CANCELLED;
}

DWORD Now()
{
    return XVWinApi::g_pKernelApi->GetTickCount();
}

} // namespace

HRESULT CScanJob::ReadScan(BYTE* buffer, DWORD bytesRequested, DWORD& bytesRead)
{
    XV_LOG_FUNCTION(L"bytesRequested = %lu", bytesRequested);

    bytesRead = 0;
    const DWORD entered = Now();
    HRESULT hr = StartScanTransaction();
    if (FAILED(hr)) {
        // A job that the device has cancelled needs no second cancel.
        if (hr != E_SCAN_CANCELLED && !m_bufferedHttpTransactionStarted) {
            CancelFWJob(hr == E_SCAN_CANCELLED_HOST ? ECancel::HostsCancel : ECancel::GivenUp);
            ResetJob();
        }
        XV_RETURN(hr);
    }
    const DWORD started = Now();
    XV_LOG_INFO(1, L"*TIME4A-R1* CScanJob::ReadScan: StartScanTransaction took %lu ms", started - entered);

    XV_RETURN_IF_FAILED(m_transferFailure);
    hr = ReadTransfer(buffer, bytesRequested, bytesRead);
    m_lTotalBytesRead += bytesRead;
    XV_LOG_INFO(1, L"*TIME4A-R2* CScanJob::ReadScan: reading %lu bytes took %lu ms", bytesRead, Now() - started);
    XV_RETURN(hr);
}

HRESULT CScanJob::StartScanTransaction()
{
    XV_LOG_FUNCTION();

    XV_FAIL_IF(m_wsJobUrl.empty(), E_SCAN_INVALID_STATE, L"%s: Scan job not open. E_SCAN_INVALID_STATE.",
               XV_FUNCTION_NAME);
    XV_RETURN_IF_FAILED(WaitUntilReadyToUpload());
    XV_RETURN_IF(m_bufferedHttpTransactionStarted, S_OK);
    XV_RETURN_IF(IsReadCancelled(), E_SCAN_CANCELLED_HOST);
    XV_RETURN(BeginTransfer());
}

// The polls follow each other without a pause, so that the transfer starts as soon as the first lines exist.
HRESULT CScanJob::WaitUntilReadyToUpload()
{
    for (DWORD polls = 1; m_ePageState != ePageState_ReadyToUpload; ++polls) {
        XV_RETURN_IF(m_bPCCancel, E_SCAN_CANCELLED_HOST);

        EFWJobState jobState = FJS_Processing;
        EPageState pageState = ePageState_Unknown;
        // A job that could not be read has failed here, and not at the device: the device still runs it, and
        // asking the scanner why would only wait for it.
        const HRESULT hr = m_pScanDataAdaptor->GetJobAndPageState(m_wsJobUrl, jobState, pageState);
        XV_FAIL_IF(FAILED(hr), hr, L"CScanJob:: StartScanTransaction: GetJobAndPageState failed, hr =  %08x ", hr);
        if (jobState == FJS_Canceled || IsCancelled(pageState)) {
            if (const std::optional<HRESULT> outcome = OutcomeOfACancel(pageState, E_FAIL)) {
                m_ePageState = pageState;
                XV_RETURN(*outcome);
            }
        }
        if (jobState == FJS_Canceled) {
            const HRESULT reason = CheckPageCancelForErrors();
            XV_RETURN_IF(reason == E_SCAN_CANCELLED || reason == E_SCAN_ADF_EMPTY, E_SCAN_CANCELLED);
        }

        m_ePageState = pageState;
        XV_LOG_DEBUG(L"Page state %d at poll %lu", pageState, polls);
        XV_RETURN_IF(pageState == ePageState_CanceledByDevice, CheckPageCancelForErrors());
        XV_RETURN_IF(pageState == ePageState_Uploading, E_SCAN_BUSY);
        XV_RETURN_IF(pageState != ePageState_PreparingScan && pageState != ePageState_ReadyToUpload,
                     E_SCAN_INVALID_STATE);
    }
    return S_OK;
}

HRESULT CScanJob::BeginTransfer()
{
    try {
        m_bufferedHttpTransaction = std::make_unique<XVIOStack::CBufferedHTTPTransaction>();
        m_transferWatch.emplace(m_bPCCancel, *m_bufferedHttpTransaction);
        XV_FAIL_IF_FAILED(
            m_bufferedHttpTransaction->Initialize(GetConnection(), kTransferBufferSize, kTransferBufferCount),
            L"CScanJob:: StartScanTransaction: bufferedHttpTransaction.Initialize( failed, hr = %d", xvResult);

        SetReadTimeout(m_ulReadTimeout);
        m_navigateParams.SetURI(m_wstrBinaryUrl.c_str());
        XV_FAIL_IF_FAILED(m_bufferedHttpTransaction->StartTransaction(&m_navigateParams, &*m_transferWatch),
                          L"CScanJob:: StartScanTransaction: bufferedHttpTransaction.StartTransaction( failed, hr = %d",
                          xvResult);
    }
    XV_CATCH_RETURN(E_FAIL)

    m_lTotalBytesRead = 0;
    m_bLengthUnchecked = false;
    m_bDataEnded = false;
    m_transferFailure = S_OK;
    m_bExchangeFailed = false;
    m_ulTotalLines = 0;
    m_pageAskedFor = true;
    m_bufferedHttpTransactionStarted = true;
    return S_OK;
}

HRESULT CScanJob::ReadTransfer(BYTE* buffer, DWORD bytesRequested, DWORD& bytesRead)
{
    HRESULT hr = S_OK;
    while (hr == S_OK && bytesRead < bytesRequested) {
        // For the first read the test was made before the transfer began. Giving up between the two would let the
        // cancel overtake the worker's request, and each would then read the other's answer.
        const bool answered = m_lTotalBytesRead + bytesRead > 0;
        if (answered && IsReadCancelled()) {
            // The job's cancel follows at the page's stop, which may come only once the next start has cleared the
            // host's flag: the page is the host's from here.
            NoteCancel(ECancel::HostsCancel);
            XV_RETURN(E_SCAN_CANCELLED_HOST);
        }

        DWORD delivered = 0;
        hr = m_bufferedHttpTransaction->ReadData(buffer + bytesRead, bytesRequested - bytesRead, &delivered);
        bytesRead += delivered;
    }
    if (hr == S_FALSE)
        m_bDataEnded = true;

    // An exchange that broke off or fell silent may follow a cancel at the panel, which only the job tells.
    if (FAILED(hr) && WasTransferStoppedByHost()) {
        hr = E_SCAN_CANCELLED_HOST;
    } else if (hr == S_FALSE || FAILED(hr)) {
        const bool broke = FAILED(hr);
        hr = CheckEndOfPage(hr, m_lTotalBytesRead + bytesRead);
        m_bExchangeFailed = broke && IsFailureThatNoCancelExplains(hr);
    }
    if (FAILED(hr))
        m_transferFailure = hr;
    return hr;
}

CScanJob::CHostCancelWatch::CHostCancelWatch(const std::atomic<bool>& cancel,
                                             const XVIOStack::CBufferedHTTPTransaction& transaction)
    : m_cancel(cancel), m_transaction(transaction), m_lastArrival(Now())
{}

// The half-second rule holds for a page that still comes because of the order in which its bytes are counted: the
// transaction counts a buffer's bytes before it waits for the caller to free room in the ring, and asks the watch only
// after that wait, so the first call once the ring frees counts as an arrival, however long the ring was full.
bool CScanJob::CHostCancelWatch::OnProgress(double, const wchar_t*, va_list)
{
    const DWORD now = Now();
    if (const std::uint64_t bytes = m_transaction.BytesArrived(); bytes != m_bytesSeen) {
        m_bytesSeen = bytes;
        m_lastArrival = now;
    }
    return !m_cancel || now - m_lastArrival < kQuietTimeMs;
}

// Whether the host's cancel has cut the page's exchange short.
bool CScanJob::WasTransferStoppedByHost()
{
    return m_bufferedHttpTransaction->IsTransactionComplete() && m_transferWatch->HasStopped();
}

// The reader of a JPEG page looks for the host's cancel itself, between its pieces.
bool CScanJob::IsReadCancelled() const
{
    return m_bPCCancel && m_settings.Format != eFormat_Jpeg;
}

// A jammed or cancelled page ends like any other, or is refused; only the job tells the reason.
HRESULT CScanJob::CheckEndOfPage(HRESULT transferResult, std::uint64_t bytesRead)
{
    EFWJobState jobState = FJS_Processing;
    PostScanPageInfo page;
    const HRESULT hr = m_pScanDataAdaptor->GetPostScanInfo(m_wsJobUrl, jobState, page);
    if (SUCCEEDED(hr) && page.PageState == ePageState_UploadCompleted) {
        m_ulTotalLines = page.TotalLines;
        return transferResult == S_FALSE ? CheckPageLength(page, bytesRead) : transferResult;
    }

    // A device that writes how the page ended a moment after its last byte is waited for. One whose exchange failed
    // may never write it: what the job says now is all there is to tell.
    EPageState pageState = page.PageState;
    if (!IsCancelled(pageState) && transferResult == S_FALSE)
        ReadOnceWritten([&] { return m_pScanDataAdaptor->GetJobAndPageState(m_wsJobUrl, jobState, pageState); },
                        m_bPCCancel);
    else if (!IsCancelled(pageState))
        m_pScanDataAdaptor->GetJobAndPageState(m_wsJobUrl, jobState, pageState);

    // A device may write how the page ended only a moment after its last byte.
    m_bLengthUnchecked = transferResult == S_FALSE && !IsCancelled(pageState);
    XV_RETURN_IF(!IsCancelled(pageState), transferResult);
    if (const std::optional<HRESULT> outcome =
            OutcomeOfACancel(pageState, FAILED(transferResult) ? transferResult : E_FAIL))
        return *outcome;
    const HRESULT reason = CheckPageCancelForErrors();
    return reason == E_SCAN_ADF_EMPTY ? E_SCAN_CANCELLED : reason;
}

// A body that ends before the lines that the device says it has sent is cut short. A device that sends fewer lines
// than it announced before the scan says so here. The size of a JPEG page tells nothing about its lines: its decoder
// holds its rows against GetTotalLines.
HRESULT CScanJob::CheckPageLength(const PostScanPageInfo& page, std::uint64_t bytesRead) const
{
    XV_RETURN_IF(m_settings.Format == eFormat_Jpeg, S_FALSE);
    const std::uint64_t stated = std::uint64_t{page.TotalLines} * m_ulBytesPerLine;
    XV_FAIL_IF(bytesRead < stated, E_FAIL, L"The page ended after %I64u bytes of the %lu lines of %lu bytes it has",
               bytesRead, page.TotalLines, m_ulBytesPerLine);
    return S_FALSE;
}

// A failed exchange of the page itself, which the job's documents may not show. A cancel is the job's to report.
bool CScanJob::HasPageExchangeFailed() const
{
    return IsFailureThatNoCancelExplains(m_transferFailure);
}

// The device writes how a page has ended only once it has sent it.
bool CScanJob::HasPageFailedBeforeItsData() const
{
    return m_lTotalBytesRead == 0 && (!m_pageAskedFor || HasPageExchangeFailed());
}

HRESULT CScanJob::StopScan(bool& bFPCancel, bool keepDeviceJob)
{
    XV_LOG_FUNCTION(L"keepDeviceJob = %d", keepDeviceJob);
    XV_RETURN(StopScan(/*bAbortScan=*/false, EPageStop::Caller, bFPCancel, keepDeviceJob));
}

HRESULT CScanJob::StopPage(EPageStop stop, bool& bFPCancel, bool keepDeviceJob)
{
    XV_LOG_FUNCTION(L"stop = %d, keepDeviceJob = %d", static_cast<int>(stop), keepDeviceJob);
    XV_RETURN(StopScan(/*bAbortScan=*/false, stop, bFPCancel, keepDeviceJob));
}

void CScanJob::AbortScan()
{
    XV_LOG_FUNCTION();

    bool cancelled = false;
    if (FAILED(StopScan(/*bAbortScan=*/true, EPageStop::Driver, cancelled, /*keepDeviceJob=*/false)))
        XV_LOG_ERROR(L"%s: StopScan failed.", XV_FUNCTION_NAME);
}

HRESULT CScanJob::StopScan(bool bAbortScan, EPageStop stop, bool& bFPCancel, bool keepDeviceJob)
{
    XV_LOG_FUNCTION(L"bAbortScan = %d", bAbortScan);

    bFPCancel = false;
    if (m_wsJobUrl.empty()) {
        XV_LOG_INFO(1, L"%s: Scan job not open. Ignoring this call.", XV_FUNCTION_NAME);
        XV_RETURN(S_OK);
    }
    if (m_bufferedHttpTransactionStarted)
        EndTransfer(stop, keepDeviceJob);

    // The device writes how a page has ended once it has sent it. It may never write it for a page whose exchange
    // failed, which it may still count as uploading.
    EFWJobState jobState = FJS_Unknown;
    const bool noData = HasPageFailedBeforeItsData();
    HRESULT hr = ReadOutcome(jobState, bFPCancel, /*wait=*/!noData && !m_bExchangeFailed);
    const bool exchangeFailed = SUCCEEDED(hr) && HasPageExchangeFailed();
    if (exchangeFailed) {
        XV_LOG_ERROR(L"%s: the page's own exchange failed, hr = 0x%08X", XV_FUNCTION_NAME, m_transferFailure);
        hr = E_FAIL;
    }

    const bool processing = jobState == FJS_Processing;
    // The host's cancel ended the wait for the page's outcome, and the job goes as in an abort. So does a page that
    // failed while the device goes on with the job, however much of it was read, which would otherwise wait for the
    // page to be asked for; and one that the caller stopped short of its last line, whose job may have gone on to the
    // next page. The job is cancelled only once.
    const bool pageFailed = exchangeFailed || m_bExchangeFailed || (noData && FAILED(hr));
    const bool hostsCancel = hr == E_SCAN_CANCELLED_HOST && !bFPCancel;
    const bool callersStop = m_eCancelMade == ECancel::CallersStop;
    const bool givenUp = bAbortScan || pageFailed || hostsCancel || callersStop;
    if (givenUp && processing)
        CancelFWJob(hr == E_SCAN_CANCELLED_HOST ? ECancel::HostsCancel : ECancel::GivenUp);
    if (givenUp || !processing || (SUCCEEDED(hr) && !HasFurtherPage()))
        ResetJob();
    XV_RETURN(hr);
}

// Whether the caller has had the page's last line, or its data has ended. A page whose job states no lines, as a
// feeder page may, has its last line only where its data ends; the size of a JPEG page tells nothing about its lines.
bool CScanJob::IsPastItsLastLine() const
{
    const std::uint64_t pageBytes = std::uint64_t{m_ulImageHeight} * m_ulBytesPerLine;
    return m_bDataEnded || (m_settings.Format != eFormat_Jpeg && pageBytes > 0 && m_lTotalBytesRead >= pageBytes);
}

void CScanJob::EndTransfer(EPageStop stop, bool keepDeviceJob)
{
    XVIOStack::CBufferedHTTPTransaction& transaction = *m_bufferedHttpTransaction;

    const std::uint64_t pageBytes = std::uint64_t{m_ulImageHeight} * m_ulBytesPerLine;
    // Behind the page's last byte the worker is about to end, and is given the time of one poll to do so.
    bool complete = transaction.IsTransactionComplete();
    if (!complete && pageBytes > 0 && m_lTotalBytesRead == pageBytes)
        complete = transaction.WaitUntilComplete(kPollIntervalMs);

    // Before the page's last line the caller's stop is a cancel, however much of the page the device has sent by then.
    // Behind it, or behind the lines that the caller asked for, the driver gives up a device that sends on.
    const bool callersStop = stop == EPageStop::CallerBeforeItsLastLine ||
                             (stop == EPageStop::Caller && !keepDeviceJob && !IsPastItsLastLine());
    // A page that is still coming: the device is told at once, and the rest of the page, which comes before the
    // answer, is thrown away. A page that has all come is the device's to end: its job is cancelled once its state is
    // known, if it still runs.
    if (!complete) {
        transaction.SetTransactionState(XVIOStack::TransactionState_Flush);
        while (keepDeviceJob && !m_bPCCancel && !transaction.IsTransactionComplete())
            PauseBetweenPolls();
        if (!keepDeviceJob || m_bPCCancel)
            CancelFWJob(m_bPCCancel ? ECancel::HostsCancel : callersStop ? ECancel::CallersStop : ECancel::GivenUp);
    } else if (callersStop && !m_bPCCancel && SUCCEEDED(m_transferFailure)) {
        NoteCancel(ECancel::CallersStop);
    }

    if (const HRESULT hr = transaction.CancelTransaction(); FAILED(hr))
        XV_LOG_ERROR(L"The page transfer did not end, hr = 0x%08X", hr);
    // The host's cancel cuts the exchange short only once the device has fallen silent. Otherwise the exchange may
    // have failed after the last byte that was taken; behind the host's cancel that is the host's cancel.
    if (m_transferWatch->HasStopped())
        AbandonCutShortPage();
    else if (const HRESULT exchange = transaction.GetResult();
             FAILED(exchange) && exchange != Error_Cancelled && !m_bPCCancel && SUCCEEDED(m_transferFailure)) {
        m_transferFailure = exchange;
        m_bExchangeFailed = true;
    }
    m_bufferedHttpTransactionStarted = false;
    SetReadTimeout(m_ulReadTimeout);
}

// Nobody reads the rest of a body that was cut short. Whatever of it the device still sends would come before the
// answer to the next request, so the channel starts anew, and the job's cancel drains what comes first.
void CScanJob::AbandonCutShortPage()
{
    if (XVIOStack::IDeviceConnection* connection = GetConnection())
        connection->MarkBroken();
    CancelFWJob(ECancel::HostsCancel, /*drain=*/true);
}

HRESULT CScanJob::ReadOutcome(EFWJobState& jobState, bool& bFPCancel, bool wait)
{
    PostScanPageInfo page;
    const auto read = [&] { return m_pScanDataAdaptor->GetPostScanInfo(m_wsJobUrl, jobState, page); };
    const HRESULT hr = wait ? ReadOnceWritten(read, m_bPCCancel) : read();
    XV_RETURN_IF(FAILED(hr), jobState == FJS_ProcessingError ? CheckScannerState()
                             : m_bPCCancel                   ? E_SCAN_CANCELLED_HOST
                                                             : E_FAIL);

    if (jobState == FJS_Canceled) {
        const HRESULT outcome = OutcomeOfACancelledJob(page.PageState);
        bFPCancel = outcome == E_SCAN_CANCELLED;
        XV_RETURN(outcome);
    }
    XV_FAIL_IF(jobState != FJS_Processing && jobState != FJS_ProcessingError && jobState != FJS_Completed,
               E_SCAN_INVALID_STATE, L"StopScan: unexpected JobState(%d)", jobState);

    m_ePageState = page.PageState;
    if (m_ePageState == ePageState_UploadCompleted) {
        // The caller stopped the page before its last line, and the device had sent it all by then.
        if (WhoseCancel(m_ePageState) == ECanceller::Caller) {
            bFPCancel = true;
            XV_RETURN(E_SCAN_CANCELLED);
        }
        // So it is with the host's cancel once it has ended the page's reads: the job that goes on is cancelled.
        XV_RETURN_IF(m_eCancelMade == ECancel::HostsCancel, E_SCAN_CANCELLED_HOST);
        m_ulTotalLines = page.TotalLines;
        // Only a body that was read to its end is held against the page's lines: the bytes of a page that the caller
        // stopped, or whose rest was thrown away, are fewer than it has. One that is cut short failed its exchange.
        if (m_bLengthUnchecked && FAILED(CheckPageLength(page, m_lTotalBytesRead)))
            m_transferFailure = E_FAIL;
        m_bLengthUnchecked = false;
    }
    if (IsCancelled(m_ePageState)) {
        const HRESULT outcome = OutcomeOfACancel(m_ePageState, E_FAIL).value_or(CheckPageCancelForErrors());
        // The host's own cancel is no cancel at the device, whatever the job's state.
        bFPCancel = outcome != E_FAIL && outcome != E_SCAN_CANCELLED_HOST;
        XV_RETURN(outcome);
    }
    return m_ePageState == ePageState_UploadCompleted ? hr : E_SCAN_INVALID_STATE;
}

DWORD CScanJob::GetTotalLines()
{
    return m_ulTotalLines;
}

// What the job did decides whose a cancel was: the host's cancel, the driver's own giving up of a page (or of its
// channel, which the device ends with the job) and the caller's stop, in that order. Only where it did none of these
// does the device's word count: a page cancelled by its client, though nobody here cancelled it, was lost by the
// device, to a connection that ended for one; any other cancel was made at the device.
CScanJob::ECanceller CScanJob::WhoseCancel(EPageState reported) const
{
    if (m_bPCCancel || m_eCancelMade == ECancel::HostsCancel)
        return ECanceller::Host;
    if (m_eCancelMade == ECancel::GivenUp || HasPageExchangeFailed())
        return ECanceller::Driver;
    if (m_eCancelMade == ECancel::CallersStop)
        return ECanceller::Caller;
    return reported == ePageState_CanceledByHost ? ECanceller::NoOne : ECanceller::Device;
}

// A cancelled job's documents describe no page. Where the job has made no cancel, only the page's state, which is asked
// for apart, can tell whether the user cancelled it.
HRESULT CScanJob::OutcomeOfACancelledJob(EPageState reported)
{
    if (WhoseCancel(reported) == ECanceller::Device) {
        EFWJobState cancelled = FJS_Canceled;
        m_pScanDataAdaptor->GetJobAndPageState(m_wsJobUrl, cancelled, reported);
    }
    return OutcomeOfACancel(reported, E_FAIL).value_or(E_SCAN_CANCELLED);
}

// How a page ended that the device reports cancelled, at its start, at the end of its data or at its stop. A cancel
// made at the device has a reason that only the device tells, which the caller asks for where it stands: nothing here.
// A cancel that nobody made, or the driver's own, fails the page with `failure`.
std::optional<HRESULT> CScanJob::OutcomeOfACancel(EPageState reported, HRESULT failure) const
{
    switch (WhoseCancel(reported)) {
    case ECanceller::Host:
        return E_SCAN_CANCELLED_HOST;
    case ECanceller::Caller:
        return E_SCAN_CANCELLED;
    case ECanceller::Driver:
    case ECanceller::NoOne:
        return failure;
    case ECanceller::Device:
        break;
    }
    return std::nullopt;
}

// In doubt the job stays open: the next StartScan reads its page afresh and reports what it finds.
bool CScanJob::HasFurtherPage()
{
    EFWJobState jobState = FJS_Processing;
    PreScanPageInfo page;
    const HRESULT hr = m_pScanDataAdaptor->GetPreScanInfo(m_wsJobUrl, jobState, page);
    return jobState != FJS_Processing || hr != E_SM_INFORMATIONNOTSUPPLIED;
}

} // namespace XVDeviceModel
