#include "rig/communicator/server/Exchange.h"

#include "iostack/ByteArray.h"
#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"
#include "rig/communicator/Communicator.h"
#include "rig/communicator/server/Authorization.h"
#include "winapi/Com.h"
#include "winapi/Text.h"

#include <array>
#include <regex>
#include <vector>

namespace Rig {

using namespace NetworkCommunicatorComLib;
using namespace XVIOStack;

namespace {

constexpr DWORD kWaitSliceMs = 250;
constexpr std::size_t kBlockSize = 0x10000;
constexpr unsigned kMaxRedirections = 5;
constexpr std::array kMethods = {"GET", "PUT", "POST", "DELETE", "HEAD"};
constexpr std::array kRedirectStatuses = {301, 302, 307, 308};

std::string Narrow(BSTR text)
{
    return XVWinApi::Narrow(XVWinApi::FromBstr(text), XVWinApi::kCodePageWestern);
}

void Replace(BSTR& field, std::string_view bytes)
{
    SysFreeString(std::exchange(field, XVWinApi::MakeBstr(BytesToCharacters(bytes)).release()));
}

void Require(bool condition, HRESULT otherwise)
{
    if (!condition)
        throw ExchangeFailure{otherwise};
}

void AskToGoOn(IProgressWrapper* progress)
{
    Require(!progress || progress->Progress(0, 0) == S_OK, E_ABORT);
}

void ReportStatus(INavigateStatusCallback* callback, ULONG_PTR param, std::string_view bytes)
{
    if (!callback)
        return;
    const XVWinApi::UniqueBstr owner = XVWinApi::MakeBstr(BytesToCharacters(bytes));
    BSTR text = owner.get();
    Require(callback->OnStatus(&text, static_cast<DWORD>(bytes.size()), param) == S_OK, E_ABORT);
}

bool TellsHeaderBehindTheBody()
{
    return GetEnvironmentVariableW(kHeaderBehindTheBodyVariable, nullptr, 0) > 0;
}

} // namespace

std::wstring Endpoint::Text() const
{
    return (host.find(L':') != std::wstring::npos ? L'[' + host + L']' : host) + L':' + port;
}

CSocket::Received ReceivePatiently(CSocket& socket, std::span<char> buffer, DWORD timeoutMs, IProgressWrapper* progress)
{
    for (DWORD left = timeoutMs;;) {
        const DWORD slice = std::min(left, kWaitSliceMs);
        const CSocket::Received received = socket.Receive(buffer, slice);
        AskToGoOn(progress);
        left -= slice;
        if (received.outcome != CSocket::Outcome::Silence || left == 0)
            return received;
    }
}

CExchange::CExchange(Endpoint endpoint, DWORD silenceLimitMs, NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& client,
                     IProgressWrapper* progress)
    : m_endpoint(std::move(endpoint)), m_silenceLimitMs(silenceLimitMs), m_request(request), m_client(client),
      m_progress(progress), m_method(request.method < kMethods.size() ? kMethods[request.method] : ""),
      m_target(Narrow(client.root) + Narrow(request.uri))
{}

HRESULT CExchange::Run()
{
    try {
        Require(!m_method.empty() && !m_target.empty(), E_INVALIDARG);
        CResponseStream response = Ask();
        while (Authenticate(response) || Redirect(response))
            response = Ask();
        Deliver(response);
        return S_OK;
    } catch (const ExchangeFailure& failure) {
        return failure.result;
    }
}

CResponseStream CExchange::Ask()
{
    AskToGoOn(m_progress);
    Require(m_socket.Connect(m_endpoint.host, m_endpoint.port), HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED));
    Send(RequestHeader());
    if (const auto body = GetByteArray(m_request.body))
        Send(AsText(body->data(), body->size()));
    return {[this](std::span<char> buffer) { return Receive(buffer); }, m_request.method == HTTP_METHOD_HEAD};
}

std::string CExchange::RequestHeader() const
{
    std::string header = m_method + ' ' + m_target + " HTTP/1.1\r\nHost: " + CharactersToBytes(m_endpoint.Text()) +
                         "\r\nConnection: close\r\n";
    if (const auto body = GetByteArray(m_request.body)) {
        if (!m_request.suppressContentLength)
            header += "Content-Length: " + std::to_string(body->size()) + "\r\n";
        header += "Content-Type: " + Narrow(m_request.dataType) + "\r\n";
    }
    if (!m_authorization.empty())
        header += "Authorization: " + m_authorization + "\r\n";

    const bool keepsCallersAuthorization = m_authorization.empty() && !m_leftTheDevice;
    for (std::wstring_view rest = TextOrEmpty(m_request.extraHeaders); !rest.empty();) {
        const std::wstring_view line = TakeUntil(rest, L"\r\n");
        if (!line.starts_with(L"HOST:") && (keepsCallersAuthorization || !line.starts_with(L"Authorization:")))
            header += XVWinApi::Narrow(line, XVWinApi::kCodePageWestern) + "\r\n";
    }
    return header + "\r\n";
}

void CExchange::Send(std::string_view bytes)
{
    Require(m_socket.Send(bytes), kConnectionLost);
    ReportStatus(m_request.sendStatusCallback, m_request.sendStatusParam, bytes);
}

std::size_t CExchange::Receive(std::span<char> buffer)
{
    const auto [outcome, count] = ReceivePatiently(m_socket, buffer, m_silenceLimitMs, m_progress);
    Require(outcome != CSocket::Outcome::Silence, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    Require(outcome != CSocket::Outcome::Broken, kConnectionLost);
    ReportStatus(m_request.readStatusCallback, m_request.readStatusParam, {buffer.data(), count});
    return count;
}

bool CExchange::Authenticate(const CResponseStream& response)
{
    const Credentials credentials = {Narrow(m_request.userName), Narrow(m_request.password)};
    if (response.Status() != kStatusUnauthorized || credentials.userName.empty() || !m_authorization.empty() ||
        m_leftTheDevice)
        return false;

    m_authorization =
        AnswerChallenge(response.Header("WWW-Authenticate").value_or(""), credentials, m_method, m_target);
    m_request.triedAuthenticating = VARIANT_TRUE;
    return !m_authorization.empty();
}

bool CExchange::Redirect(const CResponseStream& response)
{
    const std::optional<std::string> location = response.Header("Location");
    if (!location || std::ranges::count(kRedirectStatuses, response.Status()) == 0)
        return false;
    Require(++m_redirections <= kMaxRedirections, kBadResponse);

    std::smatch parts;
    const std::regex form(R"((?:http://(?:\[([^\]]+)\]|([^/:]+))(?::(\d+))?)?(/.*)?)", std::regex::icase);
    Require(std::regex_match(*location, parts, form), kBadResponse);
    if (const std::string host = parts[1].str() + parts[2].str(); !host.empty()) {
        const Endpoint next = {BytesToCharacters(host), BytesToCharacters(parts[3].matched ? parts[3].str() : "80")};
        m_leftTheDevice = m_leftTheDevice || next != m_endpoint;
        m_endpoint = next;
    }
    m_target = parts[4].matched ? parts[4].str() : "/";
    m_authorization.clear();
    return true;
}

void CExchange::Deliver(CResponseStream& response)
{
    const auto tell = [&] {
        m_client.statusCode = static_cast<DWORD>(response.Status());
        Replace(m_client.headerText, response.HeaderText());
    };
    const bool toldBehind = TellsHeaderBehindTheBody();
    if (!toldBehind)
        tell();
    if (m_request.readContentCallback && response.Status() != kStatusUnauthorized)
        StreamBody(response);
    else
        ReturnBody(response);
    if (toldBehind)
        tell();
}

void CExchange::StreamBody(CResponseStream& response)
{
    std::vector<BYTE> block(m_request.contentBuffer ? 0 : kBlockSize);
    for (;;) {
        HTTP_CONTENT_BUFFER own = {block.data(), kBlockSize, 0};
        HTTP_CONTENT_BUFFER& window = m_request.contentBuffer ? *m_request.contentBuffer : own;
        Require(window.ulUsed < window.ulCapacity, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));

        const std::span room(reinterpret_cast<char*>(window.pBuffer), window.ulCapacity);
        const std::size_t count = response.Read(room.subspan(window.ulUsed));
        if (count == 0)
            return;
        window.ulUsed += static_cast<DWORD>(count);
        Require(m_request.readContentCallback->OnContent(&window, m_request.readContentParam) == S_OK, E_ABORT);
    }
}

void CExchange::ReturnBody(CResponseStream& response)
{
    std::string body;
    std::vector<char> block(kBlockSize);
    while (const std::size_t count = response.Read(block))
        body.append(block.data(), count);

    if (!body.empty())
        SetByteArray(m_client.content, {AsBytes(body.data()), body.size()});
    m_client.contentCapacity = m_client.contentLength = static_cast<DWORD>(body.size());
}

} // namespace Rig
