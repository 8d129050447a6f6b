#include "iostack/CommunicatorCallbacks.h"

#include "iostack/ByteArray.h"
#include "iostack/HTTPResponseHeader.h"
#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"

#include <algorithm>
#include <bit>
#include <mutex>

namespace XVIOStack {

namespace {

// No exception may reach the communicator, so one counts as a wish to stop.
template <typename Question>
HRESULT AskToGoOn(Question question) noexcept
{
    try {
        return question() ? S_OK : S_FALSE;
    } catch (...) {
        return S_FALSE;
    }
}

// The caller's own value, which has only travelled as a number.
void* ToParam(ULONG_PTR value)
{
    return std::bit_cast<void*>(value);
}

} // namespace

STDMETHODIMP CIOProgressWrapper::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    const bool offered = iid == __uuidof(IUnknown) || iid == __uuidof(NetworkCommunicatorComLib::IProgressWrapper);
    *object = offered ? this : nullptr;
    return offered ? S_OK : E_NOINTERFACE;
}

// The message is a number of the communicator's, which a progress object would take for the address of a format.
STDMETHODIMP CIOProgressWrapper::Progress(double percent, DWORD /*message*/)
{
    return AskToGoOn([&] { return !m_progress || m_progress->SetProgress(percent); });
}

STDMETHODIMP CNavigateStatusCallbackClient::OnStatus(BSTR* text, DWORD count, ULONG_PTR param)
{
    if (!m_callback || !text)
        return S_FALSE;
    return AskToGoOn([&] {
        const std::string bytes = CharactersToBytes(XVWinApi::FromBstr(*text));
        return m_callback(AsBytes(bytes.c_str()), std::min(count, static_cast<DWORD>(bytes.size())), ToParam(param));
    });
}

STDMETHODIMP CReadStatusWatch::OnStatus(BSTR* text, DWORD count, ULONG_PTR param)
{
    if (m_state.load(std::memory_order_relaxed) == State::Watching) {
        try {
            if (text && *text)
                See(*text, std::min<size_t>(count, ::SysStringLen(*text)));
        } catch (...) {
            StopWatching(State::GivenUp);
        }
    }
    return m_relays ? CNavigateStatusCallbackClient::OnStatus(text, count, param) : S_OK;
}

void CReadStatusWatch::Detach()
{
    const std::scoped_lock lock(m_endLock);
    m_registered = nullptr;
    if (m_state.load(std::memory_order_relaxed) == State::Watching)
        m_state = State::GivenUp;
}

void CReadStatusWatch::StopWatching(State end)
{
    const std::scoped_lock lock(m_endLock);
    if (m_state.load(std::memory_order_relaxed) != State::Watching)
        return;
    m_state.store(end, std::memory_order_release);
    if (!m_relays && m_registered)
        *m_registered = nullptr;
}

// The low byte of each character is the byte that was read, as the header handed back carries it.
void CReadStatusWatch::See(const wchar_t* text, size_t length)
{
    constexpr std::string_view kStatusLineStart = "HTTP/";
    for (size_t at = 0; at < length && m_state.load(std::memory_order_relaxed) == State::Watching; ++at) {
        m_bytes.push_back(static_cast<char>(text[at]));
        if (m_bytes.size() <= kStatusLineStart.size() && m_bytes.back() != kStatusLineStart[m_bytes.size() - 1])
            StopWatching(State::GivenUp);
        else if (m_bytes.ends_with(kHeaderEnd))
            TakeHeader();
        else if (m_bytes.size() >= kLongestHeader)
            StopWatching(State::GivenUp);
    }
}

void CReadStatusWatch::TakeHeader()
{
    HTTPResponseHeader header;
    header.text = m_bytes;
    // A line that is no field leaves the status as it was read; the header is judged as a whole where it is handed on.
    if (FAILED(header.ParseResponseHeader()) && header.statusCode == 0) {
        StopWatching(State::GivenUp);
        return;
    }
    const int status = HandledStatus(header.statusCode);
    // An interim answer has no body, and the next header follows it in the same reports.
    if (status < kStatusOk) {
        m_bytes.clear();
        return;
    }
    // The communicator answers a challenge and follows a redirection itself, and what it then reads is another answer.
    if (status == kStatusUnauthorized || status == kStatusProxyAuthenticationRequired ||
        (status >= kStatusMultipleChoices && status < kStatusBadRequest)) {
        StopWatching(State::GivenUp);
        return;
    }
    m_status = header.statusCode;
    StopWatching(State::Seen);
}

const std::string* CReadStatusWatch::Header() const
{
    return m_state.load(std::memory_order_acquire) == State::Seen ? &m_bytes : nullptr;
}

STDMETHODIMP CNavigateContentCallbackClient::OnContent(HTTP_CONTENT_BUFFER* window, ULONG_PTR param)
{
    if (!m_callback || !window)
        return S_FALSE;

    // What the window held after the last call is not new.
    m_delivered += window->ulUsed - std::min(window->ulUsed, m_leftInWindow);
    if (m_delivered > kMaxContentBytes) {
        m_overflowed = true;
        return S_FALSE;
    }

    HTTP_CONTENT_BUFFER copy = *window;
    const HRESULT answer = AskToGoOn([&] {
        if (m_headerWatch && m_headerWatch())
            m_headerWatch = nullptr;
        return m_callback(&copy, ToParam(param));
    });
    *window = copy;
    m_leftInWindow = copy.ulUsed;
    if (answer != S_OK)
        m_refused = true;
    return answer;
}

} // namespace XVIOStack
