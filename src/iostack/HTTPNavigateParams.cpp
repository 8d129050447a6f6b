#include "iostack/HTTPNavigateParams.h"

#include "iostack/HTTPText.h"
#include "logging/Log.h"
#include "winapi/KernelApi.h"

#include <array>

XV_LOG_SOURCE_FILE(HTTPClientLib);

namespace XVIOStack {

namespace {

constexpr std::wstring_view kLineEnd = L"\r\n";
constexpr std::array kMethodTexts = {L"GET ", L"PUT ", L"POST ", L"DELETE ", L"HEAD "};

void AddHeaderLine(std::wstring_view line, RequestHeaders& headers)
{
    const size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos)
        return;

    // A value of blanks only keeps the last one.
    std::wstring_view value = line.substr(colon + 1);
    while (value.size() > 1 && value.front() == L' ')
        value.remove_prefix(1);
    headers[std::wstring(line.substr(0, colon))] = value;
}

} // namespace

const wchar_t* CHTTPNavigateParams::GetURI()
{
    XV_LOG_FUNCTION();
    return m_uri.c_str();
}

void CHTTPNavigateParams::SetURI(const wchar_t* uri)
{
    XV_LOG_FUNCTION();
    m_uri = TextOrEmpty(uri);
}

const wchar_t* CHTTPNavigateParams::GetUserName()
{
    XV_LOG_FUNCTION();
    return m_userName.c_str();
}

void CHTTPNavigateParams::SetUserName(const wchar_t* name)
{
    XV_LOG_FUNCTION();
    m_userName = TextOrEmpty(name);
}

const wchar_t* CHTTPNavigateParams::GetPassword()
{
    XV_LOG_FUNCTION();
    return m_password.c_str();
}

void CHTTPNavigateParams::SetPassword(const wchar_t* password)
{
    XV_LOG_FUNCTION();
    m_password = TextOrEmpty(password);
}

HTTPMethod CHTTPNavigateParams::GetHTTPRequestMethod()
{
    XV_LOG_FUNCTION();
    return m_method;
}

void CHTTPNavigateParams::SetHTTPRequestMethod(HTTPMethod method)
{
    XV_LOG_FUNCTION();
    m_method = method;
}

const wchar_t* CHTTPNavigateParams::GetExtraHeaders()
{
    XV_LOG_FUNCTION();
    m_extraHeadersText.clear();
    for (const auto& [name, value] : m_extraHeaders)
        m_extraHeadersText.append(name).append(L": ").append(value).append(kLineEnd);
    return m_extraHeadersText.c_str();
}

void CHTTPNavigateParams::SetExtraHeaders(const RequestHeaders& headers)
{
    XV_LOG_FUNCTION();
    // A copy that runs out of memory leaves the headers as they were.
    RequestHeaders copy = headers;
    m_extraHeaders.swap(copy);
}

void CHTTPNavigateParams::SetExtraHeaders(const wchar_t* text)
{
    XV_LOG_FUNCTION();
    std::wstring_view rest = TextOrEmpty(text);
    if (rest.empty())
        m_extraHeaders.clear();
    while (!rest.empty())
        AddHeaderLine(TakeUntil(rest, kLineEnd), m_extraHeaders);
}

const wchar_t* CHTTPNavigateParams::GetExtraHeader(const std::wstring& name)
{
    XV_LOG_FUNCTION();
    const auto found = m_extraHeaders.find(name);
    return found != m_extraHeaders.end() ? found->second.c_str() : nullptr;
}

void CHTTPNavigateParams::AddExtraHeader(const std::wstring& name, const std::wstring& value)
{
    XV_LOG_FUNCTION();
    m_extraHeaders[name] = value;
}

const RequestHeaders& CHTTPNavigateParams::GetExtraHeaderMap()
{
    return m_extraHeaders;
}

const wchar_t* CHTTPNavigateParams::GetDataType()
{
    XV_LOG_FUNCTION();
    return m_dataType.c_str();
}

void CHTTPNavigateParams::SetDataType(const wchar_t* type)
{
    XV_LOG_FUNCTION();
    m_dataType = TextOrEmpty(type);
}

DWORD CHTTPNavigateParams::GetDataLength(bool* suppressContentLength)
{
    XV_LOG_FUNCTION();
    if (suppressContentLength)
        *suppressContentLength = m_suppressContentLength;
    return m_dataLength;
}

void CHTTPNavigateParams::SetDataLength(DWORD length, bool suppressContentLength)
{
    XV_LOG_FUNCTION();
    m_dataLength = length;
    m_suppressContentLength = suppressContentLength;
}

bool CHTTPNavigateParams::GetSuppressContentLength()
{
    return m_suppressContentLength;
}

void CHTTPNavigateParams::SetSuppressContentLength(bool suppress)
{
    m_suppressContentLength = suppress;
}

const BYTE* CHTTPNavigateParams::GetData()
{
    XV_LOG_FUNCTION();
    return m_data;
}

void CHTTPNavigateParams::SetData(const BYTE* data)
{
    XV_LOG_FUNCTION();
    m_data = data;
}

DWORD CHTTPNavigateParams::GetFlags()
{
    XV_LOG_FUNCTION();
    return m_flags;
}

void CHTTPNavigateParams::SetFlags(DWORD flags)
{
    XV_LOG_FUNCTION();
    m_flags = flags;
}

HTTP_CONTENT_BUFFER* CHTTPNavigateParams::GetContentBuffer()
{
    XV_LOG_FUNCTION();
    return m_contentBuffer;
}

void CHTTPNavigateParams::SetContentBuffer(HTTP_CONTENT_BUFFER* buffer)
{
    XV_LOG_FUNCTION();
    m_contentBuffer = buffer;
}

void* CHTTPNavigateParams::GetSendStatusParam()
{
    XV_LOG_FUNCTION();
    return m_sendStatusParam;
}

void CHTTPNavigateParams::SetSendStatusParam(void* param)
{
    XV_LOG_FUNCTION();
    m_sendStatusParam = param;
}

void* CHTTPNavigateParams::GetReadStatusParam()
{
    XV_LOG_FUNCTION();
    return m_readStatusParam;
}

void CHTTPNavigateParams::SetReadStatusParam(void* param)
{
    XV_LOG_FUNCTION();
    m_readStatusParam = param;
}

void* CHTTPNavigateParams::GetReadContentParam()
{
    XV_LOG_FUNCTION();
    return m_readContentParam;
}

void CHTTPNavigateParams::SetReadContentParam(void* param)
{
    XV_LOG_FUNCTION();
    m_readContentParam = param;
}

HTTPStatusCallback CHTTPNavigateParams::GetSendStatusCallback()
{
    XV_LOG_FUNCTION();
    return m_sendStatusCallback;
}

void CHTTPNavigateParams::SetSendStatusCallback(HTTPStatusCallback callback)
{
    XV_LOG_FUNCTION();
    m_sendStatusCallback = callback;
}

HTTPStatusCallback CHTTPNavigateParams::GetReadStatusCallback()
{
    XV_LOG_FUNCTION();
    return m_readStatusCallback;
}

void CHTTPNavigateParams::SetReadStatusCallback(HTTPStatusCallback callback)
{
    XV_LOG_FUNCTION();
    m_readStatusCallback = callback;
}

HTTPContentCallback CHTTPNavigateParams::GetReadContentCallback()
{
    XV_LOG_FUNCTION();
    return m_readContentCallback;
}

void CHTTPNavigateParams::SetReadContentCallback(HTTPContentCallback callback)
{
    XV_LOG_FUNCTION();
    m_readContentCallback = callback;
}

HTTPAuthScheme CHTTPNavigateParams::GetAuthScheme()
{
    XV_LOG_FUNCTION();
    return m_authScheme;
}

void CHTTPNavigateParams::SetAuthScheme(HTTPAuthScheme scheme)
{
    XV_LOG_FUNCTION();
    m_authScheme = scheme;
}

bool CHTTPNavigateParams::TriedAuthenticating()
{
    XV_LOG_FUNCTION();
    return m_triedAuthenticating;
}

void CHTTPNavigateParams::SetTriedAuthenticating(bool tried)
{
    XV_LOG_FUNCTION();
    m_triedAuthenticating = tried;
}

const wchar_t* CHTTPNavigateParams::GetRealm()
{
    XV_LOG_FUNCTION();
    return m_realm.c_str();
}

void CHTTPNavigateParams::SetRealm(const wchar_t* realm)
{
    XV_LOG_FUNCTION();
    m_realm = TextOrEmpty(realm);
}

const wchar_t* CHTTPNavigateParams::GetOpaque()
{
    XV_LOG_FUNCTION();
    return m_opaque.c_str();
}

void CHTTPNavigateParams::SetOpaque(const wchar_t* opaque)
{
    XV_LOG_FUNCTION();
    m_opaque = TextOrEmpty(opaque);
}

const wchar_t* CHTTPNavigateParams::GetNonce()
{
    XV_LOG_FUNCTION();
    return m_nonce.c_str();
}

void CHTTPNavigateParams::SetNonce(const wchar_t* nonce)
{
    XV_LOG_FUNCTION();
    m_nonce = TextOrEmpty(nonce);
}

const wchar_t* CHTTPNavigateParams::GetCNonce()
{
    XV_LOG_FUNCTION();
    if (m_clientNonce.empty())
        m_clientNonce = XVWinApi::Format(L"%lx", XVWinApi::g_pKernelApi->GetTickCount());
    return m_clientNonce.c_str();
}

void CHTTPNavigateParams::SetCNonce(const wchar_t* clientNonce)
{
    XV_LOG_FUNCTION();
    m_clientNonce = TextOrEmpty(clientNonce);
}

const wchar_t* CHTTPNavigateParams::IncrNonceCount()
{
    XV_LOG_FUNCTION();
    m_nonceCount = static_cast<LONG>(static_cast<ULONG>(m_nonceCount) + 1);
    m_nonceCountText = XVWinApi::Format(L"%08lx", m_nonceCount);
    return m_nonceCountText.c_str();
}

void CHTTPNavigateParams::ResetNonceCount()
{
    XV_LOG_FUNCTION();
    m_nonceCount = 0;
}

LONG CHTTPNavigateParams::GetNonceCount()
{
    return m_nonceCount;
}

void CHTTPNavigateParams::SetNonceCount(LONG count)
{
    m_nonceCount = count;
}

const wchar_t* CHTTPNavigateParams::GetNonceCountText()
{
    return m_nonceCountText.c_str();
}

void CHTTPNavigateParams::SetNonceCountText(const wchar_t* text)
{
    m_nonceCountText = TextOrEmpty(text);
}

bool CHTTPNavigateParams::GetHTTPMethodText(std::wstring& text)
{
    XV_LOG_FUNCTION();
    if (m_method >= kMethodTexts.size())
        return false;
    text = kMethodTexts[m_method];
    return true;
}

} // namespace XVIOStack
