#include "iostack/HTTPClient.h"

#include "iostack/HTTPAuthentication.h"
#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"
#include "logging/Log.h"
#include "utils/StringUtils.h"
#include "utils/TickCountHelper.h"
#include "winapi/KernelApi.h"

XV_DEFINE_LOG_MODULE(HTTPClientLib);
XV_LOG_SOURCE_FILE(HTTPClientLib);

namespace XVIOStack {

namespace {

constexpr DWORD kBusyChannelPauseMs = 200;

HRESULT MapOpenFailure(HRESULT connectionResult)
{
    switch (connectionResult) {
    case IOError_DeviceNotFound:
        return Error_DeviceNotFound;
    case IOError_Cancelled:
        return Error_Cancelled;
    case Error_DeviceNotInstalled:
        return Error_DeviceNotInstalled;
    case IOError_ChannelBusy:
        return Error_ChannelBusy;
    case Error_OutOfMemory:
        return Error_OutOfMemory;
    default:
        return Error_Open_Fail;
    }
}

} // namespace

CHTTPClient::CHTTPClient(IDeviceConnection* connection) : m_pIDeviceConnection(connection)
{
    XV_LOG_FUNCTION();
}

CHTTPClient::~CHTTPClient()
{
    XV_LOG_FUNCTION();
}

HRESULT CHTTPClient::Initialize(IDeviceConnection* connection)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!connection, Error_InvalidArg);
    if (m_pIDeviceConnection)
        CloseSession();
    m_pIDeviceConnection = XVUtils::DisposablePtr<IDeviceConnection>(connection);
    return S_OK;
}

HRESULT CHTTPClient::OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs)
{
    XV_LOG_FUNCTION();
    const XVUtils::CTickCountHelper deadline(timeoutMs);
    XV_RETURN_IF(!m_pIDeviceConnection, Error_InvalidArg);

    do {
        RememberZoneSuffix();
        const HRESULT hr = m_pIDeviceConnection->Open(progress);
        XV_RETURN_IF(hr == S_OK, S_OK);
        XV_LOG_ERROR(L"%s m_pIDeviceConnection->Open returned 0x%08X", XV_FUNCTION_NAME, hr);
        XV_RETURN_IF(hr != IOError_ChannelBusy || timeoutMs == 0, MapOpenFailure(hr));

        XVWinApi::g_pKernelApi->Sleep(kBusyChannelPauseMs);
        XV_RETURN_IF(progress && !progress->Refresh(), Error_Cancelled);
    } while (!deadline.IsExpired());
    XV_RETURN(Error_ChannelBusy);
}

void CHTTPClient::RememberZoneSuffix()
{
    const std::wstring_view address = TextOrEmpty(m_pIDeviceConnection->GetAddress());
    const size_t zone = address.find(L'%');
    if (zone != std::wstring_view::npos && XVUtils::CStringUtils::IsIPv6Address(address))
        m_zoneSuffix = address.substr(zone);
}

HRESULT CHTTPClient::CloseSession()
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!m_pIDeviceConnection, Error_InvalidArg);
    XV_RETURN(m_pIDeviceConnection->Close() == S_OK ? S_OK : Error_Close_Fail);
}

void CHTTPClient::SetRoot(const wchar_t* root)
{
    XV_LOG_FUNCTION();
    m_root = TextOrEmpty(root);
}

const wchar_t* CHTTPClient::GetRoot()
{
    XV_LOG_FUNCTION();
    return m_root.c_str();
}

void CHTTPClient::SetUserName(const wchar_t* name)
{
    XV_LOG_FUNCTION();
    m_userName = TextOrEmpty(name);
}

void CHTTPClient::SetPassword(const wchar_t* password)
{
    XV_LOG_FUNCTION();
    m_password = TextOrEmpty(password);
}

const wchar_t* CHTTPClient::GetRequest()
{
    XV_LOG_FUNCTION();
    return m_request.c_str();
}

IDeviceConnection* CHTTPClient::GetDeviceConnection()
{
    return m_pIDeviceConnection.get();
}

int CHTTPClient::GetStatusCode()
{
    XV_LOG_FUNCTION();
    return m_header.statusCode;
}

const char* CHTTPClient::GetHeader()
{
    XV_LOG_FUNCTION();
    return m_header.text.c_str();
}

DWORD CHTTPClient::GetHeaderLength()
{
    XV_LOG_FUNCTION();
    return static_cast<DWORD>(m_header.text.size());
}

const BYTE* CHTTPClient::GetContent()
{
    XV_LOG_FUNCTION();
    return m_content.Bytes().empty() ? nullptr : m_content.Bytes().data();
}

long CHTTPClient::GetContentLength()
{
    XV_LOG_FUNCTION();
    const std::optional<DWORD> length = m_header.ContentLength();
    return length ? static_cast<long>(*length) : -1;
}

const wchar_t* CHTTPClient::GetContentType()
{
    return GetHeaderEntry(L"Content-Type");
}

const wchar_t* CHTTPClient::GetHeaderEntry(const wchar_t* name)
{
    XV_LOG_FUNCTION();
    return name ? m_header.Find(name) : nullptr;
}

void CHTTPClient::GetHeaders(ResponseHeaders& headers)
{
    XV_LOG_FUNCTION();
    headers = m_header.entries;
}

void CHTTPClient::SetStatusCode(int status)
{
    XV_LOG_FUNCTION();
    m_header.statusCode = status;
}

HRESULT CHTTPClient::SetContent(const BYTE* data, DWORD size)
{
    XV_LOG_FUNCTION();
    const bool streamed = m_params && m_params->GetReadContentCallback() && m_header.statusCode != kStatusUnauthorized;
    m_content.Reset(streamed ? m_params : nullptr);
    XV_RETURN_IF(!data, S_OK);

    XV_RETURN_IF_FAILED(m_content.CreateContentBufferIfNeeded(size));
    const HRESULT hr = m_content.CopyDataToContentBuffer({data, size});
    if (m_content.UsesOwnBuffer())
        m_header.SetContentLength(static_cast<DWORD>(m_content.Bytes().size()));
    XV_FAIL_IF_FAILED(hr, L"CHTTPClient::SetContent - CopyDataToContentBuffer failed!");
    return S_OK;
}

void CHTTPClient::SetHeaders(const char* headerText)
{
    XV_LOG_FUNCTION();
    // Each answer is judged by its own header alone.
    m_header.ClearFields();
    m_header.framedByPeer = true;
    if (!headerText)
        return;
    m_header.text = headerText;

    if (SUCCEEDED(m_header.ParseResponseHeader()))
        SetupAuthentication();
    else
        XV_LOG_ERROR(L"Failure parsing response headers");
}

void CHTTPClient::SetHeaderAhead(std::string headerText, int status)
{
    XV_LOG_FUNCTION();
    m_header.ClearFields();
    m_header.framedByPeer = true;
    m_header.text = std::move(headerText);
    // A header that cannot be read is refused once it is handed back, and until then tells what it can.
    if (!m_header.text.empty() && FAILED(m_header.ParseResponseHeader()))
        XV_LOG_ERROR(L"Failure parsing the response headers that came ahead of the body");
    m_header.statusCode = status;
}

void CHTTPClient::SetupAuthentication()
{
    XV_LOG_FUNCTION();
    if (m_params)
        AcceptChallenge(TextOrEmpty(m_header.Find(L"WWW-Authenticate")), *m_params);
}

bool CHTTPClient::GetRedirectLocations(std::vector<std::wstring>& locations) const
{
    if (m_redirectLocations.empty())
        return false;
    locations = m_redirectLocations;
    return true;
}

void CHTTPClient::ResetRequest()
{
    XV_LOG_FUNCTION();
    m_params = nullptr;
    m_request.clear();
    m_header = {};
    m_content.Reset();
}

} // namespace XVIOStack
