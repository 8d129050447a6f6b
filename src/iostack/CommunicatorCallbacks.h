#pragma once

#include "iostack/NetworkCommunicator.h"
#include "utils/Progress.h"
#include "winapi/Com.h"

#include <atomic>
#include <cstdint>
#include <functional>

// The objects through which the network communicator calls back. Each forwards at once, on the calling thread.
namespace XVIOStack {

// Lives on the stack of one call, and so counts no references.
class CIOProgressWrapper final : public NetworkCommunicatorComLib::IProgressWrapper {
public:
    // The progress object may be null.
    explicit CIOProgressWrapper(XVUtils::IProgress* progress) : m_progress(progress) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 2; }
    STDMETHODIMP Progress(double percent, DWORD message) override;

private:
    XVUtils::IProgress* const m_progress;
};

class CNavigateStatusCallbackClient : public XVWinApi::TComObject<NetworkCommunicatorComLib::INavigateStatusCallback> {
public:
    explicit CNavigateStatusCallbackClient(HTTPStatusCallback callback) : m_callback(callback) {}

    STDMETHODIMP OnStatus(BSTR* text, DWORD count, ULONG_PTR param) override;

private:
    const HTTPStatusCallback m_callback;
};

class CNavigateContentCallbackClient
    : public XVWinApi::TComObject<NetworkCommunicatorComLib::INavigateContentCallback> {
public:
    explicit CNavigateContentCallbackClient(HTTPContentCallback callback) : m_callback(callback) {}

    STDMETHODIMP OnContent(HTTP_CONTENT_BUFFER* window, ULONG_PTR param) override;

    // Asked before each hand-over of content until it answers true, which it does once it has seen the answer's
    // header; from then on it costs nothing. Set and cleared by the owner of the exchange, outside its callbacks.
    void WatchForHeader(std::function<bool()> watch) { m_headerWatch = std::move(watch); }

    // Whether the callback has ever answered false.
    bool HasRefused() const { return m_refused; }

    // More than any page, and so the sign of a device that sends without end. The rest is refused.
    static constexpr std::uint64_t kMaxContentBytes = std::uint64_t{1} << 30;
    bool HasOverflowed() const { return m_overflowed; }

private:
    const HTTPContentCallback m_callback;
    std::function<bool()> m_headerWatch;
    std::atomic<bool> m_refused = false;
    // Only one call at a time hands content over.
    std::uint64_t m_delivered = 0;
    DWORD m_leftInWindow = 0;
    std::atomic<bool> m_overflowed = false;
};

} // namespace XVIOStack
