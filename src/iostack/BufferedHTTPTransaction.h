#pragma once

#include "iostack/HTTPClient.h"
#include "iostack/QuickSemaphore.h"
#include "utils/Progress.h"
#include "winapi/Handles.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace XVIOStack {

enum TransactionState : int {
    TransactionState_Normal = 0,
    // The rest of the body is read and thrown away.
    TransactionState_Flush = 1,
};

// Streams one response body through a ring of buffers, which a worker thread fills over an HTTP client of its own.
// One consumer at a time calls the operations; the order is Initialize, StartTransaction, then the others.
// Other clients of a connection that only moves bytes wait for the end of the body. Once the consumer has left the ring
// full for some seconds, their exchanges fail with Error_ChannelBusy instead, until it reads on.
class CBufferedHTTPTransaction {
public:
    static constexpr DWORD kMaxBuffers = 25;

    CBufferedHTTPTransaction() = default;
    CBufferedHTTPTransaction(const CBufferedHTTPTransaction&) = delete;
    CBufferedHTTPTransaction& operator=(const CBufferedHTTPTransaction&) = delete;
    // Cancels the exchange, and returns only when the worker has ended.
    ~CBufferedHTTPTransaction();

    HRESULT Initialize(IDeviceConnection* connection, DWORD bufferSize, DWORD bufferCount);

    // The params belong to the worker until it has ended, and must live that long; so must the progress object, if
    // any. The worker asks it between the waits of its exchange, and a false answer ends the exchange as a cancel does,
    // also while the device sends nothing.
    HRESULT StartTransaction(IHTTPNavigateParams* params, XVUtils::IProgress* progress = nullptr);

    // Waits for data, and gives bytes of one buffer only. S_FALSE is the end of a complete body. A failed exchange, a
    // status outside 2xx, an answer whose content has a coding, or one whose framing the network communicator may have
    // read otherwise, is reported after the buffers that were full, and on every later call. Once the header is known,
    // no further byte of such an answer is handed over; it is known before the body over USB, and over the network
    // where the communicator tells it, or its reports of the reads show it, before it hands the body over.
    HRESULT ReadData(BYTE* buffer, DWORD bytesWanted, DWORD* bytesRead);

    bool IsTransactionComplete();
    // Whether the worker ends within the time.
    bool WaitUntilComplete(DWORD milliseconds);
    // Once the worker has ended: S_OK after the whole body of a 2xx answer without a content coding, Error_Cancelled
    // for one that a cancel or the progress object cut short, Error_Fail for one in a content coding or with a framing
    // that cannot be believed, or why the exchange failed.
    HRESULT GetResult() const { return m_httpClientError; }

    // The bytes of the body that have come so far, flushed ones included. Any thread may ask.
    std::uint64_t BytesArrived() const { return m_bytesArrived; }

    // Takes a TransactionState.
    void SetTransactionState(int state);

    // Waits for the worker, which stops at its next buffer change or within a wait slice of its read.
    HRESULT CancelTransaction();

private:
    // What the worker's exchange asks between its waits. It answers on the worker's thread alone.
    class CWorkerProgress final : public XVUtils::CProgress {
    public:
        CWorkerProgress(const std::atomic<bool>& cancelled, XVUtils::IProgress* caller)
            : m_cancelled(cancelled), m_caller(caller)
        {}
        bool OnProgress(double percent, const wchar_t* format, va_list arguments) override;

    private:
        const std::atomic<bool>& m_cancelled;
        XVUtils::IProgress* const m_caller;
    };

    struct Buffer {
        explicit Buffer(DWORD size) : data(size) {}
        void Reset();

        std::vector<BYTE> data;
        DWORD readPosition = 0;
        // A flush resets it while the worker may be adding to it.
        std::atomic<DWORD> fillLevel = 0;
    };

    HRESULT CreateBuffers(DWORD bufferSize, DWORD bufferCount);
    HRESULT CreateSignals(DWORD bufferCount);
    HRESULT TakeFullBuffer();
    void SignalCancel();

    // These run on the worker.
    void RunExchange();
    HRESULT FetchBody();
    static bool HTTPClientCallback(HTTP_CONTENT_BUFFER* window, void* transaction);
    bool Callback(HTTP_CONTENT_BUFFER* window);
    bool ChangeBuffer(HTTP_CONTENT_BUFFER& window);
    bool MayBeWanted();
    bool TakeEmptyBuffer();
    void PointAtFillBuffer(HTTP_CONTENT_BUFFER& window);

    XVUtils::DisposablePtr<CHTTPClient> m_client;
    IHTTPNavigateParams* m_params = nullptr;
    HRESULT m_httpClientError = S_OK;

    // The worker owns the buffer at the fill index and the consumer the current one. Every other buffer is counted by
    // one of the two semaphores.
    std::deque<Buffer> m_buffers;
    Buffer* m_currentBuffer = nullptr;
    DWORD m_consumeIndex = 0;
    DWORD m_fillIndex = 0;

    XVWinApi::UniqueHandle m_worker;
    CQuickSemaphore m_emptySemaphore;
    CQuickSemaphore m_fullSemaphore;
    // The event ends a wait; the flag tells the same without a system call.
    XVWinApi::UniqueHandle m_cancelEvent;
    std::atomic<bool> m_cancelled = false;
    std::atomic<int> m_state = TransactionState_Normal;
    std::atomic<std::uint64_t> m_bytesArrived = 0;
    std::optional<CWorkerProgress> m_progress;
};

} // namespace XVIOStack
