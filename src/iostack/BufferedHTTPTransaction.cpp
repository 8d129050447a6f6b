#include "iostack/BufferedHTTPTransaction.h"

#include "iostack/HTTPClientFactory.h"
#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"
#include "logging/Log.h"
#include "winapi/Com.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/Thread.h"

#include <algorithm>
#include <cstring>

XV_LOG_SOURCE_FILE(HTTPClientLib);

namespace XVIOStack {

namespace {

constexpr DWORD kCancelTimeout = 60000;
constexpr DWORD kExpectedStopTime = 5000;
// A consumer that leaves the ring full for this long is taken to be waiting for something else.
constexpr DWORD kStallTime = 5000;

bool SetUpSemaphore(CQuickSemaphore& semaphore, DWORD count, DWORD maximum)
{
    const bool created = semaphore.Create(count, maximum);
    if (!created)
        XV_LOG_ERROR(L"Error creating semaphore (%d)", ::GetLastError());
    return created;
}

constexpr wchar_t kContentEncoding[] = L"Content-Encoding";

// Whether an answer with this header may be the page: S_OK, or the page's failure and why. Where a peer framed the body
// by its own reading of the header, one that it may have read otherwise is refused; then a status outside 2xx, and a
// content coding, for bytes in a coding are not the page's own. What a page is labelled tells nothing: the device's own
// stub labels every file as XML, and an embedded server labels what it does not know as text; the page's length, the
// lines of its job and the decoder hold it.
HRESULT JudgeAsPage(const HTTPResponseHeader& header, const wchar_t*& why)
{
    why = header.framedByPeer ? header.WhyAPeerMayFrameOtherwise() : nullptr;
    if (why)
        return Error_Fail;
    if (!IsSuccessStatus(header.statusCode)) {
        why = L"its status is not one of success";
        return ResultFromStatus(header.statusCode);
    }
    const std::vector<std::wstring_view> codings = ListElements(TextOrEmpty(header.Find(kContentEncoding)));
    if (!std::ranges::all_of(
            codings, [](std::wstring_view coding) { return XVUtils::EqualsIgnoringCase(coding, L"identity"); })) {
        why = L"its content is encoded";
        return Error_Fail;
    }
    return S_OK;
}

// The content callback's answer to a cancel or a failed wait.
bool StopExchange()
{
    XV_LOG_ERROR(L"WaitForMultipleObjects failed (%d)", ::GetLastError());
    return false;
}

} // namespace

void CBufferedHTTPTransaction::Buffer::Reset()
{
    readPosition = 0;
    fillLevel = 0;
}

CBufferedHTTPTransaction::~CBufferedHTTPTransaction()
{
    XV_LOG_FUNCTION();
    if (!m_worker)
        return;

    SignalCancel();
    if (::WaitForSingleObject(m_worker.get(), kExpectedStopTime) != WAIT_OBJECT_0) {
        XV_LOG_ERROR(L"WaitForSingleObject failed!");
        // The worker is inside a call that does not ask its progress object. Until it returns it needs the buffers and
        // the caller's params.
        ::WaitForSingleObject(m_worker.get(), INFINITE);
    }
}

HRESULT CBufferedHTTPTransaction::Initialize(IDeviceConnection* connection, DWORD bufferSize, DWORD bufferCount)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!connection || bufferSize == 0 || bufferCount == 0, E_FAIL);
    XV_RETURN_IF(m_worker && !IsTransactionComplete(), E_FAIL);

    m_worker.reset();
    m_buffers.clear();
    m_currentBuffer = nullptr;
    m_consumeIndex = m_fillIndex = 0;
    m_state = TransactionState_Normal;
    m_cancelled = false;
    m_bytesArrived = 0;

    m_client = XVUtils::DisposablePtr<CHTTPClient>::Adopt(CreateOwnHTTPClient(connection));
    XV_RETURN_IF(!m_client, E_FAIL);

    const DWORD count = std::min(bufferCount, kMaxBuffers);
    XV_RETURN_IF_FAILED(CreateSignals(count));
    XV_RETURN(CreateBuffers(bufferSize, count));
}

HRESULT CBufferedHTTPTransaction::CreateSignals(DWORD bufferCount)
{
    const bool hasFull = SetUpSemaphore(m_fullSemaphore, 0, bufferCount);
    // The worker starts with the first buffer in hand.
    const bool hasEmpty = SetUpSemaphore(m_emptySemaphore, bufferCount - 1, bufferCount);
    m_cancelEvent = XVWinApi::MakeManualResetEvent();
    XV_FAIL_IF(!m_cancelEvent, E_FAIL, L"Error creating event (%d)", ::GetLastError());
    return hasFull && hasEmpty ? S_OK : E_FAIL;
}

HRESULT CBufferedHTTPTransaction::CreateBuffers(DWORD bufferSize, DWORD bufferCount)
{
    try {
        while (m_buffers.size() < bufferCount)
            m_buffers.emplace_back(bufferSize);
        return S_OK;
    } catch (const std::exception&) {
        m_buffers.clear();
        XV_FAIL(E_FAIL, L"Exception through creating buffers");
    }
}

HRESULT CBufferedHTTPTransaction::StartTransaction(IHTTPNavigateParams* params, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!params || m_buffers.empty() || m_worker, E_FAIL);
    m_params = params;
    m_progress.emplace(m_cancelled, progress);
    // What the consumer gets should an exception end the worker.
    m_httpClientError = E_FAIL;
    m_worker = XVWinApi::StartThread([this] { RunExchange(); });
    XV_RETURN(m_worker ? S_OK : E_FAIL);
}

HRESULT CBufferedHTTPTransaction::ReadData(BYTE* buffer, DWORD bytesWanted, DWORD* bytesRead)
{
    XV_LOG_FUNCTION();
    *bytesRead = 0;
    XV_RETURN_IF(m_state == TransactionState_Flush, S_OK);
    if (!m_currentBuffer) {
        const HRESULT hr = TakeFullBuffer();
        XV_RETURN_IF(hr != S_OK, hr);
    }

    XV_LOG_DEBUG(L"Reading bytes from buff (%d)", m_consumeIndex);
    Buffer& current = *m_currentBuffer;
    *bytesRead = std::min(bytesWanted, current.fillLevel - current.readPosition);
    std::memcpy(buffer, current.data.data() + current.readPosition, *bytesRead);
    current.readPosition += *bytesRead;
    XV_RETURN_IF(current.readPosition < current.fillLevel, S_OK);

    current.Reset();
    m_currentBuffer = nullptr;
    m_consumeIndex = (m_consumeIndex + 1) % m_buffers.size();
    m_emptySemaphore.Release();
    XV_LOG_DEBUG(L"Releasing Empty Semaphore, next buffer to consume = (%d)", m_consumeIndex);
    XV_RETURN(*bytesRead > 0 ? S_OK : S_FALSE);
}

// S_FALSE when the body has been read to its end.
HRESULT CBufferedHTTPTransaction::TakeFullBuffer()
{
    constexpr DWORD kWorkerEnded = WAIT_OBJECT_0 + 1;

    const DWORD waited = m_fullSemaphore.TakeOrWaitFor(m_worker.get());
    XV_FAIL_IF(waited != WAIT_OBJECT_0 && waited != kWorkerEnded, E_FAIL,
               L"BufferedHTTPTransaction::ReadData: WaitForMultipleObjects failed (E_FAIL) with error (%d)", waited);
    if (waited == kWorkerEnded) {
        XV_FAIL_IF(
            FAILED(m_httpClientError), m_httpClientError,
            L"BufferedHTTPTransaction::ReadData: WAIT_OBJECT_0 failed (m_httpClientError (0x%08X) with error (%d)",
            m_httpClientError, waited);
        XV_RETURN_IF(!m_fullSemaphore.TryTake(), S_FALSE);
    }
    m_currentBuffer = &m_buffers[m_consumeIndex];
    return S_OK;
}

bool CBufferedHTTPTransaction::IsTransactionComplete()
{
    return m_worker && ::WaitForSingleObject(m_worker.get(), 0) == WAIT_OBJECT_0;
}

bool CBufferedHTTPTransaction::WaitUntilComplete(DWORD milliseconds)
{
    return m_worker && XVWinApi::g_pKernelApi->WaitForSingleObject(m_worker.get(), milliseconds) == WAIT_OBJECT_0;
}

void CBufferedHTTPTransaction::SetTransactionState(int state)
{
    m_state = state;
    if (state != TransactionState_Flush)
        return;

    for (Buffer& buffer : m_buffers)
        buffer.Reset();
    while (m_emptySemaphore.Release()) {
    }
    while (m_fullSemaphore.TryTake()) {
    }
}

HRESULT CBufferedHTTPTransaction::CancelTransaction()
{
    XV_LOG_FUNCTION();
    SignalCancel();
    XV_FAIL_IF(::WaitForSingleObject(m_worker.get(), kCancelTimeout) != WAIT_OBJECT_0, E_FAIL,
               L"WaitForSingleObject failed (%d)", ::GetLastError());
    return S_OK;
}

void CBufferedHTTPTransaction::SignalCancel()
{
    m_cancelled = true;
    ::SetEvent(m_cancelEvent.get());
}

void CBufferedHTTPTransaction::RunExchange()
{
    XV_LOG_FUNCTION();
    const XVWinApi::CComApartment apartment(COINIT_APARTMENTTHREADED);
    m_httpClientError = FetchBody();
    // The unfinished buffer is the end of the body, however little it holds, but only of a body that is whole.
    if (SUCCEEDED(m_httpClientError))
        m_fullSemaphore.Release();
}

HRESULT CBufferedHTTPTransaction::FetchBody()
{
    HTTP_CONTENT_BUFFER window{};
    PointAtFillBuffer(window);
    m_params->SetContentBuffer(&window);
    m_params->SetReadContentParam(this);
    m_params->SetReadContentCallback(HTTPClientCallback);
    const XVWinApi::ScopeExit detach([this] {
        m_params->SetContentBuffer(nullptr);
        m_params->SetReadContentCallback(nullptr);
    });

    XV_RETURN_IF_FAILED(m_client->Navigate(m_params, &*m_progress));
    const wchar_t* why = nullptr;
    const HRESULT judged = JudgeAsPage(m_client->GetResponseHeader(), why);
    XV_FAIL_IF(FAILED(judged), judged, L"The answer is not the page: %s", why);
    return S_OK;
}

bool CBufferedHTTPTransaction::CWorkerProgress::OnProgress(double, const wchar_t*, va_list)
{
    return !m_cancelled && (!m_caller || m_caller->Refresh());
}

bool CBufferedHTTPTransaction::HTTPClientCallback(HTTP_CONTENT_BUFFER* window, void* transaction)
{
    if (transaction)
        return static_cast<CBufferedHTTPTransaction*>(transaction)->Callback(window);
    XV_LOG_ERROR(L"reinterpret_cast failed");
    return true;
}

bool CBufferedHTTPTransaction::Callback(HTTP_CONTENT_BUFFER* window)
{
    m_bytesArrived += window->ulUsed;
    if (m_state == TransactionState_Flush) {
        if (m_cancelled)
            return StopExchange();
        PointAtFillBuffer(*window);
        return true;
    }

    Buffer& filling = m_buffers[m_fillIndex];
    // The count may come from the outside communicator, and the consumer copies by it.
    if (window->ulUsed > filling.data.size() - filling.fillLevel)
        return false;
    filling.fillLevel += window->ulUsed;
    if (window->ulUsed >= window->ulCapacity)
        return ChangeBuffer(*window);

    *window = {window->pBuffer + window->ulUsed, window->ulCapacity - window->ulUsed, 0};
    return true;
}

// Hands the full buffer to the consumer and waits for an empty one.
bool CBufferedHTTPTransaction::ChangeBuffer(HTTP_CONTENT_BUFFER& window)
{
    if (!MayBeWanted()) {
        PointAtFillBuffer(window);
        return m_progress->Refresh();
    }
    m_fillIndex = (m_fillIndex + 1) % m_buffers.size();
    m_fullSemaphore.Release();
    XV_LOG_DEBUG(L"Release Full Semaphore, NextBuffer to Fill = %d", m_fillIndex);

    // The worker's progress object answers false once the transaction is cancelled.
    if (!TakeEmptyBuffer() || !m_progress->Refresh())
        return StopExchange();
    XV_LOG_DEBUG(L"Giving buff # (%d) to httpclient to fill", m_fillIndex);
    PointAtFillBuffer(window);
    return true;
}

// The body of an answer that is not the page is read to its end and thrown away: it is not what was asked for. Over USB
// the header has come before the body. Over the network the connection hands on ahead the header that the outside
// communicator has put into the client's record before the body, or that its reports of the reads have shown; one
// that tells neither before the body has passed leaves the body wanted until then, and the page fails behind it.
bool CBufferedHTTPTransaction::MayBeWanted()
{
    const HTTPResponseHeader& header = m_client->GetResponseHeader();
    const wchar_t* why = nullptr;
    return header.statusCode == 0 || SUCCEEDED(JudgeAsPage(header, why));
}

bool CBufferedHTTPTransaction::TakeEmptyBuffer()
{
    DWORD waited = m_emptySemaphore.TakeOrWaitFor(m_cancelEvent.get(), kStallTime);
    if (waited == WAIT_TIMEOUT) {
        IDeviceConnection& connection = *m_client->GetDeviceConnection();
        connection.SetReaderStalled(true);
        waited = m_emptySemaphore.TakeOrWaitFor(m_cancelEvent.get());
        connection.SetReaderStalled(false);
    }
    return waited == WAIT_OBJECT_0;
}

void CBufferedHTTPTransaction::PointAtFillBuffer(HTTP_CONTENT_BUFFER& window)
{
    Buffer& buffer = m_buffers[m_fillIndex];
    buffer.fillLevel = 0;
    window = {buffer.data.data(), static_cast<DWORD>(buffer.data.size()), 0};
}

} // namespace XVIOStack
