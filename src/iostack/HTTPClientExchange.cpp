// The course of one exchange of CHTTPClient.

#include "iostack/HTTPAuthentication.h"
#include "iostack/HTTPClient.h"
#include "iostack/HTTPNavigateParams.h"
#include "iostack/HTTPRequest.h"
#include "iostack/HTTPResponseReader.h"
#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"
#include "iostack/IONetworkProxyCom.h"
#include "iostack/TransferScopes.h"
#include "logging/Log.h"
#include "utils/StringUtils.h"

XV_LOG_SOURCE_FILE_AS(HTTPClientLib, "HTTPClient.cpp");

namespace XVIOStack {

using XVUtils::CProgressAggregator;
using XVUtils::IProgress;

namespace {

constexpr unsigned kExchangeSteps = 6;
constexpr DWORD kDrainTimeoutMs = 100;
constexpr DWORD kDrainBufferSize = 4096;
// More than the rest of the largest page that a cancelled transfer may leave behind.
constexpr DWORD kMaxStaleBytes = DWORD{1} << 30;
constexpr unsigned kMaxRedirects = 5;

// Completes a step that gave `hr`. A cancellation wins over any result.
HRESULT EndStep(CProgressAggregator& steps, HRESULT hr)
{
    return steps.NextStep() ? hr : Error_Cancelled;
}

// These three are what the device redirects with; 302 and the others are the caller's to handle.
bool IsFollowed(int status)
{
    return status == kStatusMovedPermanently || status == kStatusTemporaryRedirect || status == kStatusForbidden;
}

struct RedirectTarget {
    bool secure;
    std::wstring hostAndPort;
    std::wstring path;
};

std::optional<RedirectTarget> ParseLocation(std::wstring_view location, std::wstring_view requestUri)
{
    constexpr auto kNone = std::wstring_view::npos;
    if (location.find(L"//") == kNone || requestUri.find(L'/') == kNone)
        return std::nullopt;

    const bool secure = XVUtils::EqualsIgnoringCase(TakeUntil(location, L"//"), L"https:");
    const size_t slash = location.find(L'/');
    const std::wstring_view path = slash != kNone ? location.substr(slash) : requestUri.substr(requestUri.find(L'/'));
    return RedirectTarget{secure, std::wstring(location.substr(0, slash)), std::wstring(path)};
}

bool IsSecure(IDeviceConnection& connection)
{
    const auto* network = dynamic_cast<CIONetworkProxyCom*>(&connection);
    return network && network->IsSecure();
}

// Whether both lead to one scheme, host and port. A connection without an address (USB) matches none.
bool HaveOneOrigin(IDeviceConnection& first, bool firstSecure, IDeviceConnection& second, bool secondSecure)
{
    const std::wstring_view host = TextOrEmpty(first.GetAddress());
    const std::wstring_view port = TextOrEmpty(first.GetPort());
    return firstSecure == secondSecure && !host.empty() && !port.empty() &&
           XVUtils::EqualsIgnoringCase(host, TextOrEmpty(second.GetAddress())) && port == TextOrEmpty(second.GetPort());
}

} // namespace

// The level of the session that one exchange has opened. It is closed exactly once, so the caller's own stays open.
class CHTTPClient::CExchangeSession {
public:
    explicit CExchangeSession(CHTTPClient& client) : m_client(client) {}
    CExchangeSession(const CExchangeSession&) = delete;
    CExchangeSession& operator=(const CExchangeSession&) = delete;
    ~CExchangeSession()
    {
        if (FAILED(Close()))
            XV_LOG_ERROR(L"CHTTPClient::Navigate: CloseSession from exception handler failed.");
    }

    HRESULT Open(IProgress& progress)
    {
        const HRESULT hr = m_client.OpenSession(&progress, 0);
        m_open = SUCCEEDED(hr);
        return hr;
    }

    HRESULT Close() { return std::exchange(m_open, false) ? m_client.CloseSession() : S_OK; }

private:
    CHTTPClient& m_client;
    bool m_open = false;
};

HRESULT CHTTPClient::Navigate(const wchar_t* uri, HTTPMethod method, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!uri || !*uri, Error_InvalidArg);
    try {
        CHTTPNavigateParams params;
        params.SetHTTPRequestMethod(method);
        params.SetURI(uri);
        XV_RETURN(Navigate(&params, progress));
    } catch (const std::bad_alloc&) {
        XV_FAIL(Error_OutOfMemory, L"No memory for the params of %s", uri);
    }
}

HRESULT CHTTPClient::Navigate(IHTTPNavigateParams* params, IProgress* progress)
{
    XV_LOG_FUNCTION();
    // Whatever the exchange had open is closed and unlocked on the way out.
    try {
        XV_RETURN(NavigateOrThrow(params, progress));
    } catch (const std::bad_alloc&) {
        XV_FAIL(Error_OutOfMemory, L"The exchange ran out of memory");
    }
}

HRESULT CHTTPClient::NavigateOrThrow(IHTTPNavigateParams* params, IProgress* progress)
{
    CProgressAggregator steps(progress, kExchangeSteps);
    const std::scoped_lock lock(m_lock);
    XV_RETURN_IF(!params || !m_pIDeviceConnection, Error_InvalidArg);

    const XVWinApi::ScopeExit leaveParams([this, outer = m_params] { m_params = outer; });
    ResetRequest();
    m_params = params;
    if (!m_userName.empty()) {
        params->SetUserName(m_userName.c_str());
        params->SetPassword(m_password.c_str());
    }

    steps.Refresh();
    XV_RETURN_IF_FAILED(EndStep(steps, BuildRequest(*m_pIDeviceConnection, *params, m_root, m_request)));

    CExchangeSession session(*this);
    const HRESULT hr = Exchange(session, steps);
    const HRESULT closed = session.Close();
    XV_RETURN(SUCCEEDED(hr) ? closed : hr);
}

HRESULT CHTTPClient::Exchange(CExchangeSession& session, CProgressAggregator& steps)
{
    XV_RETURN_IF_FAILED(EndStep(steps, session.Open(steps)));
    return m_pIDeviceConnection->IsHTTPCapable() ? DelegateExchange(steps) : RunExchange(session, steps);
}

HRESULT CHTTPClient::DelegateExchange(IProgress& progress)
{
    XV_LOG_FUNCTION();
    const HRESULT hr = m_pIDeviceConnection->Navigate(m_params, this, &progress);
    if (hr != S_OK)
        XV_LOG_ERROR(L"%s Error_Fail Navigate returned 0x%08X", XV_FUNCTION_NAME, hr);
    XV_RETURN_IF(m_content.WasRefused(), Error_Cancelled);
    XV_RETURN_IF(hr == Error_OutOfMemory, hr);
    XV_RETURN_IF(hr != S_OK, progress.Refresh() ? Error_Fail : Error_Cancelled);
    return S_OK;
}

HRESULT CHTTPClient::RunExchange(CExchangeSession& session, CProgressAggregator& steps)
{
    XV_RETURN_IF_FAILED(EndStep(steps, S_OK));

    HRESULT hr = m_params->GetFlags() & NAVIGATE_FLAG_NO_DRAIN ? Converse(steps) : DrainAndConverse(steps);
    if (m_header.statusCode == kStatusUnauthorized && CanTryAuthenticating(*m_params)) {
        hr = Navigate(m_params, &steps);
    } else if (m_header.statusCode == kStatusUnauthorized && !m_answeringStaleNonce &&
               IsStaleNonceOfTheAnswer(TextOrEmpty(m_header.Find(L"WWW-Authenticate")), *m_params)) {
        // Once: a server that calls each new nonce stale too would otherwise be asked for ever.
        m_answeringStaleNonce = true;
        const XVWinApi::ScopeExit answered([this] { m_answeringStaleNonce = false; });
        hr = Navigate(m_params, &steps);
    }
    XV_RETURN_IF_FAILED(hr);
    return EndStep(steps, HandleRedirection(session, steps));
}

// The lock is kept until the response is in, or another client's drain would throw that response away.
HRESULT CHTTPClient::DrainAndConverse(CProgressAggregator& steps)
{
    IDeviceConnection& connection = *m_pIDeviceConnection;
    XV_FAIL_IF(!connection.LockReadUnlessStalled(), Error_ChannelBusy,
               L"A response that nobody reads holds the channel");
    const XVWinApi::ScopeExit unlock([&] { connection.UnlockRead(); });
    XV_RETURN_IF_FAILED(EmptyDeviceRespone());
    return Converse(steps);
}

// The request goes out before the read lock is asked for: a job is cancelled while another client still reads its page.
HRESULT CHTTPClient::Converse(CProgressAggregator& steps)
{
    IDeviceConnection& connection = *m_pIDeviceConnection;
    bool began = false;
    const HRESULT sent = SendRequest(connection, *m_params, m_request, &steps, began);
    // The device may have taken part of the request, and would read the next one as its rest. A write that times out
    // may have taken bytes that it does not count.
    if (FAILED(sent) && (began || sent == Error_Timeout)) {
        XV_LOG_ERROR(L"The request broke off after it had begun (0x%08X): the channel is given up", sent);
        connection.MarkBroken();
    }
    XV_RETURN_IF_FAILED(EndStep(steps, sent));

    // A reader that is stalled may be waiting for this very thread, with or without a drain before.
    XV_FAIL_IF(!connection.LockReadUnlessStalled(), Error_ChannelBusy,
               L"A response that nobody reads holds the channel");
    const XVWinApi::ScopeExit unlock([&] { connection.UnlockRead(); });
    const HRESULT hr = CHTTPResponseReader(connection, *m_params, m_header, m_content).ReadResponse(&steps);
    if (m_header.statusCode == kStatusUnauthorized)
        SetupAuthentication();
    return EndStep(steps, hr);
}

HRESULT CHTTPClient::EmptyDeviceRespone()
{
    XV_LOG_FUNCTION();
    const auto shortTimeout = UseReadTimeout(*m_pIDeviceConnection, kDrainTimeoutMs);
    std::array<BYTE, kDrainBufferSize> stale{};
    DWORD dropped = 0;
    for (DWORD count = 0;
         m_pIDeviceConnection->Read(stale.data(), kDrainBufferSize, &count, nullptr) == S_OK && count > 0;) {
        XV_LOG_DEBUG(L"Dropped %lu stale bytes", count);
        dropped += count;
        if (dropped > kMaxStaleBytes) {
            m_pIDeviceConnection->MarkBroken();
            XV_FAIL(Error_IO_Read_Fail, L"The device sends more than %lu stale bytes", kMaxStaleBytes);
        }
    }
    XV_RETURN(S_OK);
}

HRESULT CHTTPClient::HandleRedirection(CExchangeSession& session, IProgress& progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!IsFollowed(m_header.statusCode), S_OK);
    if (const HRESULT closed = session.Close(); FAILED(closed))
        XV_LOG_ERROR(L"Closing the session before a redirection failed (0x%08X)", closed);

    const wchar_t* location = m_header.Find(L"Location");
    XV_RETURN_IF(!location, Error_Redirect_NoLocation);
    const std::optional<RedirectTarget> target = ParseLocation(location, m_params->GetURI());
    XV_RETURN_IF(!target, Error_Redirect_BadLocation);
    XV_FAIL_IF(m_redirectDepth == kMaxRedirects, Error_Fail, L"Too many redirections");

    XVUtils::DisposablePtr<IDeviceConnection> connection;
    XV_RETURN_IF_FAILED(
        CreateRedirectedNetworkConnection(target->secure, WithZoneSuffix(target->hostAndPort), connection));
    // The caller sees where the device would send it.
    XV_RETURN_IF(!connection, S_OK);
    m_params->SetURI(target->path.c_str());
    m_redirectLocations.emplace_back(location);

    // Credentials go only to the origin that they were given for: the client's own too.
    std::optional<CWithheldAuthentication> withheld;
    std::wstring userName;
    std::wstring password;
    if (!HaveOneOrigin(*m_pIDeviceConnection, IsSecure(*m_pIDeviceConnection), *connection, target->secure)) {
        XV_LOG_DEBUG(L"Following %s without credentials", location);
        withheld.emplace(*m_params);
        userName.swap(m_userName);
        password.swap(m_password);
    }
    const XVWinApi::ScopeExit giveBack([&] {
        if (withheld) {
            m_userName.swap(userName);
            m_password.swap(password);
        }
    });

    std::swap(m_pIDeviceConnection, connection);
    ++m_redirectDepth;
    const XVWinApi::ScopeExit comeBack([&] {
        --m_redirectDepth;
        std::swap(m_pIDeviceConnection, connection);
    });
    CProgressAggregator steps(&progress, 1);
    const auto hold = HoldProgress(steps);
    XV_RETURN(Navigate(m_params, &steps));
}

std::wstring CHTTPClient::WithZoneSuffix(const std::wstring& hostAndPort) const
{
    std::wstring host;
    std::wstring port;
    if (m_zoneSuffix.empty() || !XVUtils::CStringUtils::SplitHostAndPort(hostAndPort, host, port) ||
        !XVUtils::CStringUtils::IsIPv6Address(host))
        return hostAndPort;
    return BracketIPv6Address(host, m_zoneSuffix) + L':' + port;
}

// Null without a failure when the target cannot be reached.
HRESULT CHTTPClient::CreateRedirectedNetworkConnection(bool secure, const std::wstring& address,
                                                       XVUtils::DisposablePtr<IDeviceConnection>& connection)
{
    XV_LOG_FUNCTION();
    connection = XVUtils::DisposablePtr<IDeviceConnection>(CreateIONetworkProxyCom(secure));
    XV_FAIL_IF(!connection, Error_OutOfMemory, L"No memory for a connection to %s", address.c_str());
    const HRESULT hr = connection->Initialize(address.c_str(), false);
    if (FAILED(hr))
        connection = nullptr;
    XV_RETURN(hr == Error_OutOfMemory ? hr : S_OK);
}

} // namespace XVIOStack
