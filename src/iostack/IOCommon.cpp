#include "iostack/IOCommon.h"

#include "logging/Log.h"
#include "utils/TickCountHelper.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/Thread.h"

#include <algorithm>

XV_DEFINE_LOG_MODULE(IOCommon);
XV_LOG_SOURCE_FILE(IOCommon);

namespace XVIOStack {

namespace {

using XVLogging::LOGF_DEBUG;
using XVLogging::LOGF_ERROR;

// Where a read and a write differ.
struct Direction {
    DWORD shortestSlice;
    // A last chance for the device to answer, since cancelling may lose bytes that are already on their way.
    DWORD graceBeforeCancel;
    const wchar_t* immediateLine;
    const wchar_t* overlappedLine;
    const wchar_t* failureLine;
    DWORD failureFlags;
};

constexpr Direction kReading = {.shortestSlice = 10,
                                .graceBeforeCancel = 100,
                                .immediateLine = L"ReadFile (immediate) succeeded, *pulBytesRead = %d",
                                .overlappedLine = L"ReadFile (overlapped) succeeded, *pulBytesRead = %d",
                                .failureLine = L"ReadFile failed with %d",
                                .failureFlags = LOGF_ERROR};

constexpr Direction kWriting = {.shortestSlice = 0,
                                .graceBeforeCancel = 0,
                                .immediateLine = L"WriteFile succeeded, pulBytesWritten = %d",
                                .overlappedLine = L"WriteFile succeeded, pulBytesWritten = %d",
                                .failureLine = L"WriteFile failed with %d",
                                .failureFlags = LOGF_DEBUG};

} // namespace

// One overlapped read or write, from its first attempt to its deadline.
class CIOCommon::CTransfer {
public:
    CTransfer(CIOCommon& connection, const Direction& direction, DWORD timeout, DWORD waitInterval,
              XVUtils::IProgress& progress, DWORD& count)
        : m_connection(connection), m_direction(direction), m_deadline(timeout), m_waitInterval(waitInterval),
          m_progress(progress), m_count(count)
    {}

    // `issue` calls ReadFile or WriteFile with the given handle and record.
    template <typename Issue>
    HRESULT Run(Issue issue)
    {
        const XVWinApi::UniqueHandle completion = XVWinApi::MakeManualResetEvent();
        XV_FAIL_IF(!completion, IOError_Fail, L"CreateEvent failed with err = %d", ::GetLastError());
        m_overlapped.hEvent = completion.get();

        HRESULT hr = S_OK;
        do
            hr = Attempt(issue) ? AcceptImmediateResult() : AwaitResult(::GetLastError());
        while (hr == S_OK && m_count == 0 && !m_deadline.IsExpired());

        return m_count == 0 && (hr == S_OK || m_deadline.IsExpired()) ? IOError_Timeout : hr;
    }

private:
    // Another thread may have closed the handle, or replaced it, since the last look at it.
    template <typename Issue>
    bool Attempt(Issue issue)
    {
        const std::scoped_lock lock(m_connection.m_handleLock);
        m_device = m_connection.m_hIO.get();
        return issue(m_device, &m_overlapped);
    }

    HRESULT AcceptImmediateResult()
    {
        XV_LOG_DEBUG(m_direction.immediateLine, m_count);
        // A device that keeps answering with nothing never makes this transfer wait, so the check belongs here too.
        return m_count > 0 || m_progress.Refresh() ? S_OK : IOError_Cancelled;
    }

    HRESULT AwaitResult(DWORD issueError)
    {
        if (issueError != ERROR_IO_PENDING)
            return ReportFailure(issueError);

        m_pending = true;
        const XVWinApi::ScopeExit endAfterException([this] {
            if (m_pending)
                Cancel();
        });

        HRESULT hr = S_OK;
        do {
            hr = WaitOneSlice();
            if (!m_progress.Refresh())
                hr = IOError_Cancelled;
        } while (hr == S_OK && m_pending && !m_deadline.IsExpired());

        if (m_pending && Cancel())
            hr = S_OK;
        // Only for another attempt: on the way of a page every system call counts.
        if (m_count == 0)
            ::ResetEvent(m_overlapped.hEvent);
        return hr;
    }

    HRESULT WaitOneSlice()
    {
        const DWORD slice = std::max(std::min(m_deadline.GetRemaining(), m_waitInterval), m_direction.shortestSlice);
        const DWORD waited = XVWinApi::g_pKernelApi->WaitForSingleObject(m_overlapped.hEvent, slice);
        if (waited == WAIT_OBJECT_0)
            return Collect() ? S_OK : ReportFailure(::GetLastError());
        if (waited == WAIT_TIMEOUT)
            return S_OK;
        XV_LOG_DEBUG(L"WaitForSingleObject failed with %d", waited);
        return IOError_Fail;
    }

    // True when the I/O turns out to have finished after all.
    bool Cancel()
    {
        if (m_direction.graceBeforeCancel > 0)
            XVWinApi::g_pKernelApi->Sleep(m_direction.graceBeforeCancel);
        if (!::CancelIo(m_device))
            XV_LOG_ERROR(L"CancelIO failed with error (%d)", ::GetLastError());

        if (Collect())
            return true;
        if (const DWORD error = ::GetLastError(); error != ERROR_OPERATION_ABORTED)
            XV_LOG_ERROR(L"GetOverlappedResult returned (%d)", error);
        return false;
    }

    // Waits for the end of the I/O: until then the system may write to the record and to the caller's buffer.
    bool Collect()
    {
        m_pending = false;
        if (!::GetOverlappedResult(m_device, &m_overlapped, &m_count, TRUE))
            return false;
        XV_LOG_DEBUG(m_direction.overlappedLine, m_count);
        return true;
    }

    HRESULT ReportFailure(DWORD error) const
    {
        XV_LOG(m_direction.failureFlags, m_direction.failureLine, error);
        // An aborted transfer says nothing about the device: somebody has closed the handle.
        if (m_connection.m_ioErrorEvent && error != ERROR_OPERATION_ABORTED)
            ::SetEvent(m_connection.m_ioErrorEvent.get());
        return IOError_Fail;
    }

    CIOCommon& m_connection;
    const Direction& m_direction;
    const XVUtils::CTickCountHelper m_deadline;
    const DWORD m_waitInterval;
    XVUtils::IProgress& m_progress;
    DWORD& m_count;
    HANDLE m_device = nullptr;
    OVERLAPPED m_overlapped{};
    bool m_pending = false;
};

CIOCommon::CIOCommon(DWORD openTimeout, DWORD readTimeout, DWORD writeTimeout)
    : m_openTimeout(openTimeout), m_readTimeout(readTimeout), m_writeTimeout(writeTimeout),
      m_readLock(::CreateMutexW(nullptr, FALSE, nullptr)), m_readerStalled(XVWinApi::MakeManualResetEvent())
{
    XV_LOG_FUNCTION();
    if (!m_readLock || !m_readerStalled)
        throw std::bad_alloc();
}

void CIOCommon::LockRead()
{
    ::WaitForSingleObject(m_readLock.get(), INFINITE);
}

void CIOCommon::UnlockRead()
{
    ::ReleaseMutex(m_readLock.get());
}

bool CIOCommon::LockReadUnlessStalled()
{
    const HANDLE objects[] = {m_readLock.get(), m_readerStalled.get()};
    const DWORD waited = ::WaitForMultipleObjects(std::size(objects), objects, FALSE, INFINITE);
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0;
}

void CIOCommon::SetReaderStalled(bool stalled)
{
    if (stalled)
        ::SetEvent(m_readerStalled.get());
    else
        ::ResetEvent(m_readerStalled.get());
}

void CIOCommon::MarkBroken()
{
    XV_LOG_FUNCTION();
    if (m_ioErrorEvent)
        ::SetEvent(m_ioErrorEvent.get());
}

HRESULT CIOCommon::Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION(L"ulBufferSize=%lu", bufferSize);
    XVUtils::CProgressAggregator steps(progress, 1);
    XV_FAIL_IF(!buffer || !bytesRead, IOError_Fail, L"Invalid argument, pBuffer = %d, pulBytesRead = %d", buffer,
               bytesRead);
    *bytesRead = 0;
    XV_FAIL_IF(!m_hIO, IOError_Fail, L"m_hIO == INVALID_HANDLE_VALUE, returning IOError_Fail");

    CTransfer transfer(*this, kReading, m_readTimeout, m_readWaitInterval, steps, *bytesRead);
    const HRESULT hr = transfer.Run(
        [&](HANDLE device, OVERLAPPED* record) { return ::ReadFile(device, buffer, bufferSize, bytesRead, record); });

    XV_LOG_TRAFFIC(m_readTrace, buffer, *bytesRead);
    XV_RETURN(hr);
}

HRESULT CIOCommon::Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XVUtils::CProgressAggregator steps(progress, 1);
    XV_FAIL_IF(!buffer || !bytesWritten, IOError_Fail, L"Invalid argument, pBuffer = %d, pulBytesWritten = %d", buffer,
               bytesWritten);
    *bytesWritten = 0;
    XV_FAIL_IF(!m_hIO, IOError_Fail, L"m_hIO == INVALID_HANDLE_VALUE, returning IOError_Fail");
    if (!steps.Refresh()) {
        XV_LOG_INFO(0, L"Operation was aborted before CIOCommon::Write");
        XV_RETURN(IOError_Cancelled);
    }

    CTransfer transfer(*this, kWriting, m_writeTimeout, m_writeWaitInterval, steps, *bytesWritten);
    const HRESULT hr = transfer.Run([&](HANDLE device, OVERLAPPED* record) {
        return ::WriteFile(device, buffer, bufferSize, bytesWritten, record);
    });

    XV_LOG_TRAFFIC(m_writeTrace, buffer, *bytesWritten);
    XV_RETURN(hr);
}

bool CIOCommon::IsLocalConnection()
{
    XV_LOG_FUNCTION();
    return false;
}

DWORD CIOCommon::GetOpenTimeout()
{
    XV_LOG_FUNCTION();
    return m_openTimeout;
}

void CIOCommon::SetOpenTimeout(DWORD milliseconds)
{
    XV_LOG_FUNCTION();
    m_openTimeout = milliseconds;
}

DWORD CIOCommon::GetReadTimeout()
{
    XV_LOG_FUNCTION();
    return m_readTimeout;
}

void CIOCommon::SetReadTimeout(DWORD milliseconds)
{
    XV_LOG_FUNCTION();
    m_readTimeout = milliseconds;
}

DWORD CIOCommon::GetWriteTimeout()
{
    XV_LOG_FUNCTION();
    return m_writeTimeout;
}

void CIOCommon::SetWriteTimeout(DWORD milliseconds)
{
    XV_LOG_FUNCTION();
    m_writeTimeout = milliseconds;
}

DWORD CIOCommon::GetReadWaitInterval()
{
    XV_LOG_FUNCTION();
    return m_readWaitInterval;
}

void CIOCommon::SetReadWaitInterval(DWORD milliseconds)
{
    XV_LOG_FUNCTION();
    m_readWaitInterval = milliseconds;
}

DWORD CIOCommon::GetWriteWaitInterval()
{
    XV_LOG_FUNCTION();
    return m_writeWaitInterval;
}

void CIOCommon::SetWriteWaitInterval(DWORD milliseconds)
{
    XV_LOG_FUNCTION();
    m_writeWaitInterval = milliseconds;
}

HRESULT CIOCommon::MapDeviceManagerError(HRESULT deviceManagerResult)
{
    XV_LOG_FUNCTION();
    switch (deviceManagerResult) {
    case S_OK:
        return S_OK;
    case XVDeviceManager::E_DM_UNSUPPORTEDMODEL:
    case XVDeviceManager::E_DM_ACCESSDENIED:
    case XVDeviceManager::E_DM_DEVICENOTAVAILABLE:
    case XVDeviceManager::E_DM_DEVICENOTFOUND:
        return IOError_DeviceNotFound;
    case Error_Cancelled:
        return IOError_Cancelled;
    default:
        return IOError_Fail;
    }
}

const wchar_t* CIOCommon::LastingText(const std::wstring& text)
{
    const std::scoped_lock lock(m_openLock);
    return NullIfEmpty(*m_lastingTexts.insert(text).first);
}

XVWinApi::UniqueFile CIOCommon::ExchangeHandle(XVWinApi::UniqueFile handle)
{
    const std::scoped_lock lock(m_handleLock);
    return std::exchange(m_hIO, std::move(handle));
}

std::vector<XVDeviceManager::FunctionType>
CIOCommon::OfferedFunctions(XVDeviceManager::IDevice& device, const std::vector<XVDeviceManager::FunctionType>& types)
{
    std::vector<XVDeviceManager::FunctionType> offered;
    for (const XVDeviceManager::FunctionType type : types) {
        XVDeviceManager::IDeviceFunction* function = nullptr;
        if (SUCCEEDED(device.GetFunction(type, &function)))
            offered.push_back(type);
    }
    return offered;
}

} // namespace XVIOStack
