#pragma once

#include "iostack/NetworkCommunicator.h"
#include "utils/Progress.h"
#include "winapi/Com.h"
#include "winapi/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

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

// The read status of an exchange whose body streams: the communicator may hand the answer's header back only once the
// body has passed, but it reports each read as it reads. The reports are watched until the end of the answer's header,
// and each is passed on to the caller's own callback, if there is one, as a plain client would. Past the header a
// report costs nothing more here, whatever it holds. Reports come one at a time, on whichever thread the communicator
// reads on; the header may be asked for on another.
class CReadStatusWatch final : public CNavigateStatusCallbackClient {
public:
    // The callback may be null. Without one, the watch takes itself out of `registered`, the field of the request
    // record through which the communicator calls it, once it has seen the header or given up: the communicator copies
    // every read into each report, and one that looks at the field for each read then reports no more. The field must
    // live until Detach.
    CReadStatusWatch(HTTPStatusCallback callback, NetworkCommunicatorComLib::INavigateStatusCallback*& registered)
        : CNavigateStatusCallbackClient(callback), m_relays(callback != nullptr), m_registered(&registered)
    {}

    STDMETHODIMP OnStatus(BSTR* text, DWORD count, ULONG_PTR param) override;

    // Ends the watch and forgets the field, for the communicator may report after its call has returned.
    void Detach();

    // The header of the answer whose body comes, with its blank line, once the reports have shown all of it; null
    // before, and for good once they showed something that does not begin with a status line, an answer that another
    // may follow in the same exchange (a challenge, a redirection), or no end of the header within kLongestHeader.
    // Answers with no body that announce another are skipped.
    const std::string* Header() const;
    int Status() const { return Header() ? m_status : 0; }

    static constexpr size_t kLongestHeader = 0x10000;

private:
    enum class State { Watching, Seen, GivenUp };

    void See(const wchar_t* text, size_t length);
    void TakeHeader();

    void StopWatching(State end);

    const bool m_relays;
    // Taken only where the watch ends.
    XVWinApi::CCriticalSection m_endLock;
    NetworkCommunicatorComLib::INavigateStatusCallback** m_registered;
    std::atomic<State> m_state = State::Watching;
    // Written by the reports alone while watching, and read only once the header has been seen.
    std::string m_bytes;
    int m_status = 0;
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
