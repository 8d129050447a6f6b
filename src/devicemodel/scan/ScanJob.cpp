#include "devicemodel/scan/ScanJob.h"

#include "devicemodel/common/FWJobsHelper.h"
#include "devicemodel/common/HTTPExchange.h"
#include "devicemodel/common/XmlDocumentSender.h"
#include "devicemodel/scan/Polling.h"
#include "iostack/HTTPStatus.h"
#include "iostack/TransferScopes.h"
#include "logging/Log.h"

#include <utility>

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

namespace {

constexpr DWORD kScanJobType = 1;
constexpr wchar_t kScanJobName[] = L"KOSM_ScanJob";
constexpr wchar_t kScanJobsUri[] = L"/Scan/Jobs";

constexpr DWORD kPostTimeoutMs = 30000;
constexpr DWORD kPostRetryLimitMs = 5000;
constexpr DWORD kPreScanLimitMs = 4000;
constexpr DWORD kHeldJobLimitMs = 30000;

// A job that is blocked, suspended or in error may yet go on.
constexpr bool IsHeld(EFWJobState state)
{
    return state != FJS_Processing && state != FJS_Canceled && state != FJS_Completed;
}

} // namespace

CScanJob::CScanJob() : IServiceJobImpl(kScanJobType, kScanJobName)
{
    XV_LOG_FUNCTION();
}

CScanJob::~CScanJob()
{
    XV_LOG_FUNCTION();

    CloseIOSession();
}

HRESULT CScanJob::Initialize(IXmlDocumentFactory* factory, IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client)
{
    XV_LOG_FUNCTION();

    m_pIXmlDocumentFactory = XVUtils::DisposablePtr<IXmlDocumentFactory>(factory);
    m_pIXmlDocumentCache = XVUtils::DisposablePtr<IXmlDocumentCache>(cache);
    m_pIHTTPClient = XVUtils::DisposablePtr<XVIOStack::IHTTPClient>(client);
    XV_RETURN_IF(!cache, S_OK);

    try {
        m_pScanDataAdaptor = XVUtils::MakeDisposable<CScanDataAdaptor>(cache, nullptr);
        XV_FAIL_IF_FAILED(m_pScanDataAdaptor->OpenSession(nullptr, 0),
                          L"CScanJob::StartScan: failed to open the IO session, HR=0x%08X", xvResult);
        m_bIOSessionOpen = true;

        XV_FAIL_IF_FAILED(m_pScanDataAdaptor->Initialize(nullptr),
                          L"CScanJob:: Initialize: Failed to initialize ScanDataAdaptor, hr = %d", xvResult);
        XV_RETURN(S_OK);
    } catch (const std::bad_alloc&) {
        XV_FAIL(E_OUTOFMEMORY, L"CScanJob::Initialize: Failed to allocate CScanDataAdaptor");
    }
}

HRESULT CScanJob::Start(XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();

    const XVUtils::CProgressAggregator completedOnReturn(progress, 1);
    XV_RETURN(S_OK);
}

HRESULT CScanJob::Terminate()
{
    XV_LOG_FUNCTION();
    XV_RETURN(S_OK);
}

void CScanJob::SetCancel(bool cancel)
{
    XV_LOG_FUNCTION(L"bPCCancel = %d", cancel);

    m_bPCCancel = cancel;
}

bool CScanJob::IsADFScanJobInProgress()
{
    XV_LOG_FUNCTION();

    EInputSource source = eInputSource_Unknown;
    get_InputSourceType(source);
    const bool inProgress = source == eInputSource_Adf && m_ulPageNumber > 0;
    XV_LOG_INFO(1, L"IsADFScanJobInProgress=%d PageNumber=%d", inProgress, m_ulPageNumber);
    return inProgress;
}

HRESULT CScanJob::StartScan()
{
    XV_LOG_FUNCTION();

    // A page that was never stopped would keep the channel to itself, and its data would pass for the new page's.
    if (m_bufferedHttpTransactionStarted) {
        bool cancelled = false;
        StopScan(cancelled, /*keepDeviceJob=*/false);
    }

    const HRESULT hr = IsADFScanJobInProgress() ? StartNextPage() : StartFirstPage();
    if (FAILED(hr)) {
        CancelFWJob(hr == E_SCAN_CANCELLED_HOST || m_bPCCancel ? ECancel::HostsCancel : ECancel::GivenUp);
        ResetJob();
    }
    XV_RETURN(hr);
}

HRESULT CScanJob::StartFirstPage()
{
    XV_LOG_FUNCTION();

    m_ulPageNumber = 0;
    XV_FAIL_IF(!m_pIXmlDocumentFactory || !m_pScanDataAdaptor, E_FAIL,
               L"CScanJob:: StartFirstPage: m_pIXmlDocumentFactory or m_pScanDataAdaptor == NULL");
    XV_RETURN_IF_FAILED(CheckScannerState());
    if (m_settings.InputSourceType == eInputSource_Adf)
        XV_RETURN_IF_FAILED(CheckFeeder());
    XV_RETURN_IF_FAILED(CreateDeviceJob());

    const HRESULT hr = GetPreScanPageInfo(m_wsJobUrl);
    XV_RETURN(m_bPCCancel ? E_SCAN_CANCELLED_HOST : hr);
}

HRESULT CScanJob::CreateDeviceJob()
{
    try {
        XVUtils::DisposablePtr<IXmlDocument> payload;
        XV_RETURN_IF_FAILED(
            CScanDataAdaptor::GetScanSettingsPayload(m_pIXmlDocumentFactory.get(), m_settings, payload.put()));

        std::wstring location;
        XV_RETURN_IF_FAILED(PostSettings(payload.get(), location));
        XV_FAIL_IF(location.empty(), E_FAIL, L"The device did not say where its new job is");

        if (const HRESULT hr = MakeRelativeJobUrl(location); FAILED(hr))
            XV_LOG_WARNING(L"No path in the job's location %s, hr = 0x%08X", location, hr);
        m_wsJobUrl = std::move(location);
        m_bJobCancelSent = false;
        m_eCancelMade = ECancel::None;
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CScanJob::PostSettings(IXmlDocument* payload, std::wstring& location)
{
    CXmlDocumentSender sender;
    sender.SetNoDelete(true);
    SetReadTimeout(kPostTimeoutMs);
    XV_RETURN_IF_FAILED(sender.Initialize(m_pIHTTPClient.get()));

    HRESULT hr = S_OK;
    const auto post = [&] {
        std::wstring etag;
        XVIOStack::ResponseHeaders headers;
        hr = m_bPCCancel ? E_SCAN_CANCELLED_HOST
                         : sender.PostDocument(payload, kScanJobsUri, etag, location, headers, nullptr);
    };
    const auto retryOr = [&](HRESULT resultWhenSpent) {
        const auto pending = [&] { return FAILED(hr) && hr != E_SCAN_CANCELLED_HOST; };
        PollWhile(kPostRetryLimitMs, pending, post);
        return pending() ? resultWhenSpent : hr;
    };

    post();
    switch (HandledStatusResult(hr)) {
    case XVIOStack::ResultFromStatus(XVIOStack::kStatusConflict):
        return E_SCAN_JOB_CONFLICT;
    case XVIOStack::ResultFromStatus(XVIOStack::kStatusInternalServerError):
        return retryOr(E_SCAN_UNKNOWN);
    case XVIOStack::ResultFromStatus(XVIOStack::kStatusServiceUnavailable):
        SetReadTimeout(m_ulReadTimeout);
        return retryOr(E_SCAN_BUSY);
    default:
        // A connection that broke in the answer leaves open whether the device has made the job. A host's cancel
        // meanwhile stays the host's; otherwise the scan has failed.
        if (FAILED(hr) && !IsHTTPStatusResult(hr) && m_bPCCancel)
            return E_SCAN_CANCELLED_HOST;
        if (FAILED(hr) && !IsHTTPStatusResult(hr) && hr != E_SCAN_CANCELLED_HOST) {
            // No job list says whose a job is: the device may be running a scan started at its panel, or another
            // computer's, and the only processing job may be that one. Whatever job the settings made is left to the
            // device, which ends a job that its client has abandoned; until then the scanner reads as busy.
            XV_LOG_WARNING(L"The answer to the scan settings was lost, hr = 0x%08X: no job is cancelled, and a job "
                           L"that they made, if any, is left to the device",
                           hr);
            XV_FAIL(E_FAIL, L"Posting the scan settings failed, hr = 0x%08X", hr);
        }
        return hr;
    }
}

HRESULT CScanJob::StartNextPage()
{
    XV_LOG_FUNCTION();

    bool jobUnreadable = false;
    bool jobCancelled = false;
    const HRESULT hr = GetPreScanPageInfo(m_wsJobUrl, &jobUnreadable, &jobCancelled);
    // A cancelled job is no empty feeder, whoever cancelled it.
    XV_RETURN_IF(jobCancelled && hr != E_SCAN_CANCELLED_HOST, hr);
    XV_RETURN_IF(m_bPCCancel || hr == E_SCAN_CANCELLED_HOST, E_SCAN_CANCELLED_HOST);
    XV_RETURN_IF(SUCCEEDED(hr), hr);

    // No further page is how a feeder job ends, unless a sheet is stuck or the device is gone.
    EAdfState state = eAdfState_Unknown;
    XV_RETURN_IF(FAILED(GetAdfState(state)), E_SCAN_UNKNOWN);
    XV_RETURN_IF(state == eAdfState_Jammed || state == eAdfState_PickFailure, GetErrorFromAdfState(state));

    // Nor may a failed exchange pass for the end while there are pages to come.
    const bool backSideIsDue = m_settings.duplex && m_ulPageNumber % 2 == 1;
    XV_RETURN_IF(jobUnreadable && (state != eAdfState_Empty || backSideIsDue), E_SCAN_UNKNOWN);
    XV_LOG_INFO(1, L"%s: OVERRIDE HR 0x%08x to E_SCAN_ADF_EMPTY!!", XV_FUNCTION_NAME, hr);
    XV_RETURN(E_SCAN_ADF_EMPTY);
}

HRESULT CScanJob::GetPreScanPageInfo(const std::wstring& jobUri, bool* jobUnreadable, bool* jobCancelled)
{
    XV_LOG_FUNCTION();

    HRESULT hr = S_OK;
    EFWJobState jobState = FJS_Processing;
    PreScanPageInfo page;
    const auto read = [&] { hr = m_pScanDataAdaptor->GetPreScanInfo(jobUri, jobState, page); };
    const auto notWritten = [&] { return hr == E_SM_INFORMATIONNOTSUPPLIED && !m_bPCCancel; };
    const auto held = [&] { return SUCCEEDED(hr) && IsHeld(jobState) && !m_bPCCancel; };

    read();
    PollWhile(kPreScanLimitMs, notWritten, read);
    PollWhile(kHeldJobLimitMs, held, read);

    if (jobUnreadable)
        *jobUnreadable = FAILED(hr) && hr != E_SM_INFORMATIONNOTSUPPLIED;
    XV_FAIL_IF(FAILED(hr), E_FAIL, L"CScanJob:: GetPreScanPageInfo: GetPreScanInfo failed, hr =  %08x %d", hr, hr);
    if (jobCancelled)
        *jobCancelled = jobState == FJS_Canceled;
    XV_RETURN_IF(jobState == FJS_Canceled, OutcomeOfACancelledJob(page.PageState));
    XV_RETURN_IF(jobState == FJS_Completed, E_SCAN_INVALID_STATE);
    XV_FAIL_IF(IsHeld(jobState), m_bPCCancel ? E_SCAN_CANCELLED_HOST : E_FAIL, L"The job is still in state %d",
               jobState);

    m_ulPageNumber = page.PageNumber;
    m_ePageState = page.PageState;
    m_pageAskedFor = false;
    m_lTotalBytesRead = 0;
    m_bLengthUnchecked = false;
    m_bDataEnded = false;
    m_transferFailure = S_OK;
    m_bExchangeFailed = false;
    m_wstrBinaryUrl = std::move(page.BinaryURL);
    m_ulImageWidth = page.BufferInfo.ImageWidth;
    m_ulImageHeight = page.BufferInfo.ImageHeight;
    m_ulBytesPerLine = page.BufferInfo.BytesPerLine;
    m_bCooked = page.BufferInfo.Cooked;
    XV_RETURN(hr);
}

void CScanJob::CancelFWJob(ECancel why, bool drain)
{
    XV_LOG_FUNCTION(L"why = %d", static_cast<int>(why));

    if (m_wsJobUrl.empty())
        return;
    // The device may carry the cancel out and its answer be lost: the job's state then tells of this cancel.
    NoteCancel(why);
    if (m_bJobCancelSent)
        return;

    // While a page is still coming, neither a read nor a drain may come first: both would wait for its end.
    const CFWJobsHelper jobs(m_pIXmlDocumentCache.get(), m_pIHTTPClient.get(), /*readBeforeCancel=*/false);
    const HRESULT hr = jobs.CancelJob(m_wsJobUrl, drain, nullptr);
    m_bJobCancelSent = SUCCEEDED(hr);
    if (FAILED(hr))
        XV_LOG_ERROR(L"%s: fwJobsHelper.CancelJob failed hr = 0x%08X", XV_FUNCTION_NAME, hr);
}

// The first reason to cancel a job is the one that its end is read by: a later cancel only follows from it.
void CScanJob::NoteCancel(ECancel why)
{
    if (m_eCancelMade == ECancel::None)
        m_eCancelMade = why;
}

void CScanJob::ResetJob()
{
    XV_LOG_FUNCTION();

    m_wsJobUrl.clear();
    m_bJobCancelSent = false;
    m_eCancelMade = ECancel::None;
    m_ulPageNumber = 0;
}

void CScanJob::CloseIOSession()
{
    XV_LOG_FUNCTION();

    if (!std::exchange(m_bIOSessionOpen, false))
        return;
    if (const HRESULT hr = m_pScanDataAdaptor->CloseSession(); FAILED(hr))
        XV_LOG_ERROR(L"CScanJob::CloseIOSession: failed to close IO session, HR=0x%08X", hr);
}

XVIOStack::IDeviceConnection* CScanJob::GetConnection() const
{
    return m_pIHTTPClient ? m_pIHTTPClient->GetDeviceConnection() : nullptr;
}

void CScanJob::SetReadTimeout(DWORD milliseconds)
{
    XVIOStack::IDeviceConnection* connection = GetConnection();
    if (!connection) {
        XV_LOG_ERROR(L"No device connection on which to set the read time-out");
        return;
    }

    // An exchange of another thread shortens the time-out while it drains. It would undo this setting, or drain for
    // that long.
    const auto readLock = XVIOStack::HoldReadLock(*connection);
    connection->SetReadTimeout(milliseconds);
}

} // namespace XVDeviceModel
