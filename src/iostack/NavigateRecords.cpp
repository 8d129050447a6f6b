#include "iostack/NavigateRecords.h"

#include "iostack/ByteArray.h"
#include "iostack/HTTPText.h"
#include "logging/Log.h"

#include <bit>

XV_LOG_SOURCE_FILE_AS(IONetworkProxyCom, "IONetworkProxyCom.cpp");

namespace XVIOStack {

using NetworkCommunicatorComLib::ToVariantBool;
using XVWinApi::FromBstr;

namespace {

BSTR NewBstr(std::wstring_view text)
{
    return XVWinApi::MakeBstr(text).release();
}

void FreeAll(std::initializer_list<BSTR> texts)
{
    for (const BSTR text : texts)
        ::SysFreeString(text);
}

// Null when there is no callback.
template <typename Client, typename Callback>
XVWinApi::ComPtr<Client> MakeClient(Callback callback)
{
    return callback ? XVWinApi::MakeComObject<Client>(callback) : nullptr;
}

} // namespace

CNavigateRequestRecord::~CNavigateRequestRecord()
{
    if (m_readWatch)
        m_readWatch->Detach();
    FreeAll({m_record.uri, m_record.userName, m_record.password, m_record.extraHeaders, m_record.dataType,
             m_record.realm, m_record.opaque, m_record.nonce, m_record.clientNonce, m_record.nonceCountText});
    ::VariantClear(&m_record.body);
}

void CNavigateRequestRecord::Fill(IHTTPNavigateParams& params, bool watchReads)
{
    m_record.uri = NewBstr(params.GetURI());
    m_record.userName = NewBstr(params.GetUserName());
    m_record.password = NewBstr(params.GetPassword());
    m_record.method = params.GetHTTPRequestMethod();
    m_record.extraHeaders = NewBstr(params.GetExtraHeaders());
    m_record.dataType = NewBstr(params.GetDataType());
    m_record.dataLength = params.GetDataLength(nullptr);
    m_record.suppressContentLength = ToVariantBool(params.GetSuppressContentLength());
    if (params.GetData() && m_record.dataLength > 0)
        SetByteArray(m_record.body, {params.GetData(), m_record.dataLength});
    m_record.flags = params.GetFlags();
    if (const HTTP_CONTENT_BUFFER* window = params.GetContentBuffer()) {
        m_window = *window;
        m_record.contentBuffer = &m_window;
    }

    m_record.authScheme = params.GetAuthScheme();
    m_record.triedAuthenticating = ToVariantBool(params.TriedAuthenticating());
    m_record.realm = NewBstr(params.GetRealm());
    m_record.opaque = NewBstr(params.GetOpaque());
    m_record.nonce = NewBstr(params.GetNonce());
    m_record.clientNonce = NewBstr(params.GetCNonce());
    m_record.nonceCount = params.GetNonceCount();
    m_record.nonceCountText = NewBstr(params.GetNonceCountText());
    FillCallbacks(params, watchReads);
}

void CNavigateRequestRecord::FillCallbacks(IHTTPNavigateParams& params, bool watchReads)
{
    m_record.sendStatusParam = std::bit_cast<ULONG_PTR>(params.GetSendStatusParam());
    m_record.readStatusParam = std::bit_cast<ULONG_PTR>(params.GetReadStatusParam());
    m_record.readContentParam = std::bit_cast<ULONG_PTR>(params.GetReadContentParam());

    m_sendStatus = MakeClient<CNavigateStatusCallbackClient>(params.GetSendStatusCallback());
    if (watchReads && params.GetReadContentCallback()) {
        m_readWatch =
            XVWinApi::MakeComObject<CReadStatusWatch>(params.GetReadStatusCallback(), m_record.readStatusCallback);
        m_readStatus = m_readWatch;
    } else {
        m_readStatus = MakeClient<CNavigateStatusCallbackClient>(params.GetReadStatusCallback());
    }
    m_readContent = MakeClient<CNavigateContentCallbackClient>(params.GetReadContentCallback());
    m_record.sendStatusCallback = m_sendStatus.get();
    m_record.readStatusCallback = m_readStatus.get();
    m_record.readContentCallback = m_readContent.get();
}

void CNavigateRequestRecord::WatchForHeader(std::function<bool()> watch)
{
    if (m_readContent)
        m_readContent->WatchForHeader(std::move(watch));
}

bool CNavigateRequestRecord::HandHeaderSeen(CHTTPClient& client) const
{
    const std::string* header = m_readWatch ? m_readWatch->Header() : nullptr;
    if (!header)
        return false;
    client.SetHeaderAhead(*header, m_readWatch->Status());
    return true;
}

void CNavigateRequestRecord::HandBack(IHTTPNavigateParams& params) const
{
    params.SetURI(TextOrEmpty(m_record.uri));
    params.SetUserName(TextOrEmpty(m_record.userName));
    params.SetPassword(TextOrEmpty(m_record.password));
    params.SetHTTPRequestMethod(static_cast<HTTPMethod>(m_record.method));
    params.SetExtraHeaders(TextOrEmpty(m_record.extraHeaders));
    params.SetDataType(TextOrEmpty(m_record.dataType));
    // The params still point at the caller's body, which has not grown.
    params.SetDataLength(
        params.GetData() ? std::min(m_record.dataLength, params.GetDataLength(nullptr)) : m_record.dataLength, false);
    params.SetSuppressContentLength(m_record.suppressContentLength == VARIANT_TRUE);
    params.SetFlags(m_record.flags);

    params.SetAuthScheme(static_cast<HTTPAuthScheme>(m_record.authScheme));
    params.SetTriedAuthenticating(m_record.triedAuthenticating == VARIANT_TRUE);
    params.SetRealm(TextOrEmpty(m_record.realm));
    params.SetOpaque(TextOrEmpty(m_record.opaque));
    params.SetNonce(TextOrEmpty(m_record.nonce));
    params.SetCNonce(TextOrEmpty(m_record.clientNonce));
    params.SetNonceCount(static_cast<LONG>(m_record.nonceCount));
    params.SetNonceCountText(TextOrEmpty(m_record.nonceCountText));

    params.SetSendStatusParam(std::bit_cast<void*>(m_record.sendStatusParam));
    params.SetReadStatusParam(std::bit_cast<void*>(m_record.readStatusParam));
    params.SetReadContentParam(std::bit_cast<void*>(m_record.readContentParam));
    if (HTTP_CONTENT_BUFFER* window = params.GetContentBuffer()) {
        *window = m_window;
        params.SetContentBuffer(window);
    }
}

CNavigateClientRecord::~CNavigateClientRecord()
{
    FreeAll({m_record.root, m_record.requestText, m_record.userName, m_record.password, m_record.statusText,
             m_record.headerText});
    ::VariantClear(&m_record.content);
}

void CNavigateClientRecord::Fill(const CHTTPClient& client)
{
    m_record.root = NewBstr(client.m_root);
    m_record.requestText = NewBstr(client.m_request);
    m_record.userName = NewBstr(client.m_userName);
    m_record.password = NewBstr(client.m_password);
    m_record.statusCode = client.m_header.statusCode;
    m_record.statusText = NewBstr(client.m_header.statusText);
    m_record.headerText = NewBstr(BytesToCharacters(client.m_header.text));

    const std::span<const BYTE> content = client.m_content.Bytes();
    if (!content.empty())
        SetByteArray(m_record.content, content);
    m_record.contentCapacity = client.m_content.Capacity();
    m_record.contentLength = static_cast<DWORD>(content.size());
}

HRESULT CNavigateClientRecord::HandBack(CHTTPClient& client) const
{
    client.m_root = FromBstr(m_record.root);
    client.m_request = FromBstr(m_record.requestText);
    client.m_userName = FromBstr(m_record.userName);
    client.m_password = FromBstr(m_record.password);
    client.m_header.statusText = FromBstr(m_record.statusText);
    client.SetHeaders(CharactersToBytes(FromBstr(m_record.headerText)).c_str());
    client.SetStatusCode(static_cast<int>(m_record.statusCode));
    const wchar_t* why = client.m_header.WhyAPeerMayFrameOtherwise();
    XV_FAIL_IF(why, IOError_Fail,
               L"IONetworkProxyCom - Navigate: %s, and the communicator may have read the body otherwise", why);
    client.m_content.Truncate(m_record.contentLength);
    XV_RETURN_IF((m_record.content.vt & VT_ARRAY) == 0, S_OK);

    const auto content = GetByteArray(m_record.content);
    XV_FAIL_IF(!content || content->size() != m_record.contentLength, IOError_Fail,
               L"IONetworkProxyCom - Navigate got content that is not the %lu bytes stated", m_record.contentLength);
    const HRESULT hr = client.SetContent(content->data(), m_record.contentLength);
    XV_RETURN_IF(hr == Error_OutOfMemory, hr);
    return SUCCEEDED(hr) ? S_OK : IOError_Fail;
}

// The client starts each exchange with no answer, and so the record with no status.
bool CNavigateClientRecord::HandHeaderAhead(CHTTPClient& client) const
{
    if (m_record.statusCode == 0)
        return false;
    client.SetHeaderAhead(CharactersToBytes(FromBstr(m_record.headerText)), static_cast<int>(m_record.statusCode));
    return true;
}

} // namespace XVIOStack
