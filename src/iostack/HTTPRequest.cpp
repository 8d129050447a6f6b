#include "iostack/HTTPRequest.h"

#include "iostack/HTTPAuthentication.h"
#include "iostack/HTTPText.h"
#include "iostack/TransferScopes.h"
#include "logging/Log.h"
#include "utils/StringUtils.h"
#include "winapi/Text.h"

#include <span>

XV_LOG_SOURCE_FILE_AS(HTTPClientLib, "HTTPClient.cpp");

namespace XVIOStack {

namespace {

bool IsControl(wchar_t c)
{
    constexpr wchar_t kDelete = 0x7F;
    return c < L' ' || c == kDelete;
}

// Any other character would reach the device as the code page's "?", and name another resource.
bool FitsCodePage(std::wstring_view text)
{
    BOOL usedDefault = FALSE;
    const int size = ::WideCharToMultiByte(XVWinApi::kCodePageWestern, WC_NO_BEST_FIT_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0, nullptr, &usedDefault);
    return size == static_cast<int>(text.size()) && !usedDefault;
}

bool IsValidTarget(std::wstring_view target)
{
    return std::ranges::none_of(target, [](wchar_t c) { return c == L' ' || IsControl(c); }) && FitsCodePage(target);
}

bool IsValidHeaderText(std::wstring_view text)
{
    return std::ranges::none_of(text, [](wchar_t c) { return c != L'\t' && IsControl(c); });
}

bool HasValidHeaders(IHTTPNavigateParams& params)
{
    return std::ranges::all_of(params.GetExtraHeaderMap(), [](const auto& header) {
        return IsValidHeaderText(header.first) && IsValidHeaderText(header.second);
    });
}

// Empty on USB, where the device still expects the line.
std::wstring HostValue(IDeviceConnection& connection)
{
    const std::wstring address = TextOrEmpty(connection.GetAddress());
    const std::wstring port = TextOrEmpty(connection.GetPort());
    if (address.empty())
        return {};
    const std::wstring host = XVUtils::CStringUtils::IsIPv6Address(address) ? BracketIPv6Address(address) : address;
    return port.empty() ? host : host + L':' + port;
}

HRESULT AppendBodyHeaders(IHTTPNavigateParams& params, std::wstring& text)
{
    const std::wstring type = TextOrEmpty(params.GetDataType());
    XV_FAIL_IF(!IsValidHeaderText(type), Error_InvalidArg, L"The content type holds a control character");

    bool suppressLength = false;
    const DWORD length = params.GetDataLength(&suppressLength);
    if (!suppressLength)
        text += L"Content-Length: " + std::to_wstring(length) + L"\r\n";
    text += L"Content-Type: " + type + L"\r\n";
    return S_OK;
}

// Without look-alikes, one of which would turn a wide space into a blank after the text was checked.
std::string EncodeRequest(const std::wstring& request)
{
    std::string bytes(request.size(), '\0');
    const int size = static_cast<int>(request.size());
    bytes.resize(::WideCharToMultiByte(XVWinApi::kCodePageWestern, WC_NO_BEST_FIT_CHARS, request.data(), size,
                                       bytes.data(), size, nullptr, nullptr));
    return bytes;
}

// S_OK means that at least one byte went, so no loop over it can spin.
HRESULT SendData(IDeviceConnection& connection, IHTTPNavigateParams& params, std::span<const BYTE> bytes,
                 XVUtils::IProgress& progress, DWORD& written)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::SendData");
    XVUtils::CProgressAggregator steps(&progress, 1);
    written = 0;
    const HRESULT hr = connection.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written, &steps);
    if (hr != S_OK)
        XV_LOG_ERROR(L"%s m_pIDeviceConnection->Write returned 0x%08X", XV_FUNCTION_NAME, hr);
    if (const HTTPStatusCallback callback = params.GetSendStatusCallback())
        callback(bytes.data(), written, params.GetSendStatusParam());
    const bool goOn = steps.Refresh();

    XV_RETURN_IF(hr == IOError_Cancelled, Error_Cancelled);
    XV_RETURN_IF(hr == IOError_Timeout || (SUCCEEDED(hr) && written == 0), Error_Timeout);
    XV_RETURN_IF(FAILED(hr), Error_IO_Write_Fail);
    return goOn ? S_OK : Error_Cancelled;
}

HRESULT SendAll(IDeviceConnection& connection, IHTTPNavigateParams& params, std::span<const BYTE> bytes,
                XVUtils::IProgress& progress, bool& began)
{
    for (DWORD written = 0; !bytes.empty(); bytes = bytes.subspan(written)) {
        const HRESULT hr = SendData(connection, params, bytes, progress, written);
        began = began || written > 0;
        XV_RETURN_IF_FAILED(hr);
        XV_RETURN_IF(!progress.Refresh(), Error_Cancelled);
    }
    return S_OK;
}

} // namespace

HRESULT BuildRequest(IDeviceConnection& connection, IHTTPNavigateParams& params, const std::wstring& root,
                     std::wstring& request)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::BuildRequest");
    try {
        std::wstring text;
        const std::wstring uri = TextOrEmpty(params.GetURI());
        XV_RETURN_IF(!params.GetHTTPMethodText(text) || uri.empty(), Error_InvalidArg);
        const std::wstring target = root + uri;
        XV_FAIL_IF(!IsValidTarget(target), Error_InvalidArg,
                   L"The URI holds a blank, a control character or one that the code page lacks");
        text += target + L" HTTP/1.1\r\n";

        params.AddExtraHeader(L"HOST", HostValue(connection));
        XV_RETURN_IF_FAILED(AddAuthorization(params, target));
        XV_FAIL_IF(!HasValidHeaders(params), Error_InvalidArg, L"A request header holds a control character");

        if (params.GetData())
            XV_RETURN_IF_FAILED(AppendBodyHeaders(params, text));
        request = text + params.GetExtraHeaders() + L"\r\n";
        return S_OK;
    } catch (const std::bad_alloc&) {
        XV_RETURN(Error_OutOfMemory);
    }
}

HRESULT SendRequest(IDeviceConnection& connection, IHTTPNavigateParams& params, const std::wstring& request,
                    XVUtils::IProgress* progress, bool& began)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::SendRequest");
    began = false;
    std::string header;
    try {
        header = EncodeRequest(request);
    } catch (const std::bad_alloc&) {
        XV_RETURN(Error_OutOfMemory);
    }

    const auto writeLock = HoldWriteLock(connection);
    XVUtils::CProgressAggregator steps(progress, 1);
    const auto hold = HoldProgress(steps);
    XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);
    XV_RETURN_IF_FAILED(SendAll(connection, params, {AsBytes(header.data()), header.size()}, steps, began));

    const BYTE* body = params.GetData();
    XV_RETURN(body ? SendAll(connection, params, {body, params.GetDataLength(nullptr)}, steps, began) : S_OK);
}

std::wstring BracketIPv6Address(std::wstring_view address, std::wstring_view zoneSuffix)
{
    return std::wstring(L"[").append(TakeUntil(address, L"%")).append(zoneSuffix).append(L"]");
}

} // namespace XVIOStack
