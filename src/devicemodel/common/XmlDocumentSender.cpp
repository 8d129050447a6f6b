/*
 * Sends XML documents to the device by PUT or POST and reports the ETag, Location and headers of
 * the answer. The public methods pack their arguments into a Request for SendDocument, which
 * serializes the document once and makes the first try through SendPayload. If the device answers
 * 503, RetryWhileUnavailable sends the same body again until the answer changes or the time is up.
 * Initialize must have supplied the HTTP client first, or sending gives E_UNEXPECTED.
 */
#include "devicemodel/common/XmlDocumentSender.h"

#include "devicemodel/common/HTTPExchange.h"
#include "iostack/HTTPNavigateParams.h"
#include "iostack/HTTPStatus.h"
#include "iostack/IOResults.h"
#include "logging/Log.h"
#include "utils/TickCountHelper.h"
#include "winapi/KernelApi.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

using XVIOStack::ResponseHeaders;
using XVUtils::IProgress;

namespace {

constexpr DWORD kRetryPauseMs = 500;
constexpr int kLastSuccessStatus = 206;
constexpr HRESULT kServiceUnavailable = XVIOStack::ResultFromStatus(XVIOStack::kStatusServiceUnavailable);

// Whether the device has taken the document. A status that the client does not know counts as the first of its class.
bool IsSuccess(int status)
{
    // If the client does not know 250, it counts as 200 and passes. A 304 lies above 206 and
    // fails.
    const int handled = XVIOStack::HandledStatus(status);
    return handled >= XVIOStack::kStatusOk && handled <= kLastSuccessStatus;
}

bool IsUnavailable(HRESULT result)
{
    return HandledStatusResult(result) == kServiceUnavailable;
}

// The test relies on the client's error codes being consecutive from Error_Redirect_BadLocation to
// Error_Fail, both included. Cancellation is a separate code and is added by hand.
bool IsClientFailure(HRESULT result)
{
    return (result >= XVIOStack::Error_Redirect_BadLocation && result <= XVIOStack::Error_Fail) ||
           result == Error_Cancelled;
}

} // namespace

HRESULT CXmlDocumentSender::Initialize(XVIOStack::IHTTPClient* client)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!client, E_INVALIDARG);
    // Keeps a reference for the life of the sender. A second call replaces the client.
    m_client = XVUtils::DisposablePtr<XVIOStack::IHTTPClient>(client);
    return S_OK;
}

HRESULT CXmlDocumentSender::PutDocument(IXmlDocument* document, const std::wstring& uri, bool drain, std::wstring& etag,
                                        std::wstring& location, ResponseHeaders& headers, IProgress* progress)
{
    XV_LOG_FUNCTION(L"%s", uri);
    XV_RETURN_IF(!document, E_INVALIDARG);
    // The Request holds references to the caller's strings and headers, so results are written
    // straight into them. It lives until SendDocument returns, which covers the retries too.
    XV_RETURN(SendDocument(document, {XVIOStack::HTTP_METHOD_PUT, uri, drain, etag, location, headers, progress}));
}

HRESULT CXmlDocumentSender::PutDocument(IXmlDocument* document, const std::wstring& uri, std::wstring& etag,
                                        std::wstring& location, ResponseHeaders& headers, IProgress* progress)
{
    XV_LOG_FUNCTION();
    // Draining is the default for callers that do not choose.
    XV_RETURN(PutDocument(document, uri, true, etag, location, headers, progress));
}

HRESULT CXmlDocumentSender::PostDocument(const std::wstring& uri, std::wstring& etag, std::wstring& location,
                                         ResponseHeaders& headers, IProgress* progress)
{
    XV_LOG_FUNCTION(L"%s", uri);
    // A null document means a POST without a body. The other overload rejects null, so a caller
    // cannot send an empty request by mistake.
    XV_RETURN(SendDocument(nullptr, {XVIOStack::HTTP_METHOD_POST, uri, true, etag, location, headers, progress}));
}

HRESULT CXmlDocumentSender::PostDocument(IXmlDocument* document, const std::wstring& uri, std::wstring& etag,
                                         std::wstring& location, ResponseHeaders& headers, IProgress* progress)
{
    XV_LOG_FUNCTION(L"%s", uri);
    XV_RETURN_IF(!document, E_INVALIDARG);
    XV_RETURN(SendDocument(document, {XVIOStack::HTTP_METHOD_POST, uri, true, etag, location, headers, progress}));
}

void CXmlDocumentSender::SetRetryTimeout(DWORD milliseconds)
{
    m_retryTimeoutMs = milliseconds;
}

HRESULT CXmlDocumentSender::SendDocument(IXmlDocument* document, const Request& request)
{
    // Cleared before the checks, so that a failed call does not leave the location of an earlier
    // one.
    request.location.clear();
    XV_RETURN_IF(request.uri.empty(), E_INVALIDARG);
    XV_RETURN_IF(!m_client, E_UNEXPECTED);

    try {
        // Stays empty without a document. It is kept here because the retries send the same bytes.
        std::string body;
        if (document)
            XV_RETURN_IF_FAILED(document->Serialize(body));

        const HRESULT hr = SendPayload(body, request);
        // S_FALSE from the client also counts as success and reaches the caller unchanged.
        XV_RETURN_IF(SUCCEEDED(hr), hr);
        XV_FAIL_IF(!IsHTTPStatusResult(hr), hr,
                   L"CXmlDocumentSender::SendDocument: SendPayload failed (not HTTP) = 0x%08x  wstrUrl %s ", hr,
                   request.uri);

        XV_LOG_ERROR(L"CXmlDocumentSender::SendDocument: SendPayload  failed IS_HTTP_STATUS = 0x%08x wstrUrl %s", hr,
                     request.uri);
        // Another HTTP status is final and is returned as it is. Only 503 goes on to the retries.
        XV_FAIL_IF(!IsUnavailable(hr), hr, L"CXmlDocumentSender::SendDocument: SendPayload  HTTP_STATUS_ error  0x%08x",
                   HRESULT_CODE(hr));
        return RetryWhileUnavailable(body, request);
    }
    XV_CATCH_RETURN(E_FAIL)
}

// The device answers 503 while it finishes its previous job, so that alone is worth another try.
HRESULT CXmlDocumentSender::RetryWhileUnavailable(const std::string& body, const Request& request)
{
    HRESULT hr = kServiceUnavailable;
    XV_LOG_ERROR(L"CXmlDocumentSender::SendDocument: SendPayload  failed HTTP_STATUS_SERVICE_UNAVAIL or "
                 L"HTTP_STATUS_SERVER_ERROR 0x%08x",
                 hr);

    // The clock starts after the first failed try, so the time of that try does not count.
    const XVUtils::CTickCountHelper deadline(m_retryTimeoutMs);
    // With the default of 10000 ms and a pause of 500 ms there is room for about 20 tries, and
    // fewer if the exchanges themselves take long. The deadline is checked only before a pause, so
    // the last try may end after it. Success, cancellation or another error ends the loop at once,
    // and that result is returned.
    for (int count = 1; IsUnavailable(hr) && !deadline.IsExpired(); ++count) {
        XVWinApi::g_pKernelApi->Sleep(kRetryPauseMs);
        hr = SendPayload(body, request);
        XV_LOG_INFO(1, L"CXmlDocumentSender::SendDocument: SendPayload %s Looping time left %lu Count %d HR 0x%08x",
                    FAILED(hr) ? L" failed" : L"succeeded", deadline.GetRemaining(), count, hr);
    }
    return hr;
}

HRESULT CXmlDocumentSender::SendPayload(const std::string& body, const Request& request)
{
    // Each try starts clean, so the headers of a 503 do not mix with those of the next answer. The
    // ETag is left alone, because it is still needed for the condition below.
    request.location.clear();
    request.headers.clear();

    XVIOStack::CHTTPNavigateParams params;
    params.SetHTTPRequestMethod(request.method);
    params.SetURI(request.uri.c_str());
    if (!request.drain)
        params.SetFlags(XVIOStack::NAVIGATE_FLAG_NO_DRAIN);
    // Without a body, the request carries no data and no content type.
    if (!body.empty()) {
        // This is a bare pointer into the body, which SendDocument keeps alive until the last try
        // is over.
        params.SetData(reinterpret_cast<const BYTE*>(body.data()));
        params.SetDataLength(static_cast<DWORD>(body.size()), false);
        params.SetDataType(L"text/xml");
    }
    // The ETag is input here and output further down. It changes only on success, so a retry sends
    // the same condition as the first try.
    MakeConditional(params, request.etag);

    HTTPAnswer answer;
    const HRESULT hr = ExchangeWithDevice(*m_client, params, request.progress, answer);
    XV_FAIL_IF(IsClientFailure(hr), hr, L"IHTTPClient::Navigate failed with result 0x%08X", hr);
    // Results outside the client's own range are returned without a log entry here. Both S_OK and
    // S_FALSE mean that there is an answer to look at.
    XV_RETURN_IF(hr != S_OK && hr != S_FALSE, hr);

    // Copied before the status is judged, so that the caller can read the headers of a refusal
    // too.
    request.headers = answer.headers;
    // The status is packed into the result. SendDocument recognizes it there and tells a 503 from
    // the rest.
    XV_FAIL_IF(!IsSuccess(answer.status), XVIOStack::ResultFromStatus(answer.status),
               L"IHTTPClient::Navigate status is %08x %d", answer.status, answer.status);
    request.etag = answer.Header(L"ETag");
    request.location = answer.Header(L"Location");
    return hr;
}

} // namespace XVDeviceModel
