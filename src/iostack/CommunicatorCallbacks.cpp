#include "iostack/CommunicatorCallbacks.h"

#include "iostack/ByteArray.h"
#include "iostack/HTTPText.h"

#include <algorithm>
#include <bit>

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
