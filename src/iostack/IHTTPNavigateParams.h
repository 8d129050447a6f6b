#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace XVIOStack {

enum HTTPMethod : DWORD {
    HTTP_METHOD_GET = 0,
    HTTP_METHOD_PUT = 1,
    HTTP_METHOD_POST = 2,
    HTTP_METHOD_DELETE = 3,
    HTTP_METHOD_HEAD = 4,
};

enum HTTPAuthScheme : DWORD {
    HTTP_AUTH_NONE = 0,
    HTTP_AUTH_BASIC = 1,
    HTTP_AUTH_DIGEST = 2,
    HTTP_AUTH_DIGEST_AUTH = 3,
    HTTP_AUTH_DIGEST_AUTH_INT = 4,
};

// Sends the request without first reading and dropping what the device has left unread.
inline constexpr DWORD NAVIGATE_FLAG_NO_DRAIN = 1;

// The caller's window for a response body: the client appends at pBuffer + ulUsed and advances ulUsed.
struct HTTP_CONTENT_BUFFER {
    BYTE* pBuffer;
    DWORD ulCapacity;
    DWORD ulUsed;
};

// Told of every write to the connection and every read from it. Only the network communicator heeds the answer.
using HTTPStatusCallback = bool (*)(const BYTE* data, DWORD byteCount, void* param);

// Told whenever body bytes have been stored. It must make room in a full window, and answers false to cancel.
using HTTPContentCallback = bool (*)(HTTP_CONTENT_BUFFER* buffer, void* param);

// Names are compared exactly, and sent in this order.
using RequestHeaders = std::map<std::wstring, std::wstring>;

// Everything that one HTTP exchange needs. It belongs to the thread that runs the exchange. A setter copies its text
// and takes null as empty; a getter's text is valid until that text changes.
class IHTTPNavigateParams {
public:
    // The path below the client's root.
    virtual const wchar_t* GetURI() = 0;
    virtual void SetURI(const wchar_t* uri) = 0;
    virtual const wchar_t* GetUserName() = 0;
    virtual void SetUserName(const wchar_t* name) = 0;
    virtual const wchar_t* GetPassword() = 0;
    virtual void SetPassword(const wchar_t* password) = 0;
    virtual HTTPMethod GetHTTPRequestMethod() = 0;
    virtual void SetHTTPRequestMethod(HTTPMethod method) = 0;

    // The text form is one "name: value" line for each header, each ended by CR LF. Setting a text adds its lines to
    // those already there; only a null or empty text clears them.
    virtual const wchar_t* GetExtraHeaders() = 0;
    virtual void SetExtraHeaders(const RequestHeaders& headers) = 0;
    virtual void SetExtraHeaders(const wchar_t* text) = 0;
    virtual const wchar_t* GetExtraHeader(const std::wstring& name) = 0;
    virtual void AddExtraHeader(const std::wstring& name, const std::wstring& value) = 0;

    // The request body, which the caller keeps alive until the exchange has ended.
    virtual const wchar_t* GetDataType() = 0;
    virtual void SetDataType(const wchar_t* type) = 0;
    virtual DWORD GetDataLength(bool* suppressContentLength) = 0;
    virtual void SetDataLength(DWORD length, bool suppressContentLength) = 0;
    virtual bool GetSuppressContentLength() = 0;
    virtual void SetSuppressContentLength(bool suppress) = 0;
    virtual const BYTE* GetData() = 0;
    virtual void SetData(const BYTE* data) = 0;

    virtual DWORD GetFlags() = 0;
    virtual void SetFlags(DWORD flags) = 0;

    // Without a content buffer, which stays the caller's, the response body goes into the client's own.
    virtual HTTP_CONTENT_BUFFER* GetContentBuffer() = 0;
    virtual void SetContentBuffer(HTTP_CONTENT_BUFFER* buffer) = 0;

    virtual void* GetSendStatusParam() = 0;
    virtual void SetSendStatusParam(void* param) = 0;
    virtual void* GetReadStatusParam() = 0;
    virtual void SetReadStatusParam(void* param) = 0;
    virtual void* GetReadContentParam() = 0;
    virtual void SetReadContentParam(void* param) = 0;
    virtual HTTPStatusCallback GetSendStatusCallback() = 0;
    virtual void SetSendStatusCallback(HTTPStatusCallback callback) = 0;
    virtual HTTPStatusCallback GetReadStatusCallback() = 0;
    virtual void SetReadStatusCallback(HTTPStatusCallback callback) = 0;
    virtual HTTPContentCallback GetReadContentCallback() = 0;
    virtual void SetReadContentCallback(HTTPContentCallback callback) = 0;

    // The state of authentication, which the client fills in from a challenge and which outlives the exchange.
    virtual HTTPAuthScheme GetAuthScheme() = 0;
    virtual void SetAuthScheme(HTTPAuthScheme scheme) = 0;
    virtual bool TriedAuthenticating() = 0;
    virtual void SetTriedAuthenticating(bool tried) = 0;
    virtual const wchar_t* GetRealm() = 0;
    virtual void SetRealm(const wchar_t* realm) = 0;
    virtual const wchar_t* GetOpaque() = 0;
    virtual void SetOpaque(const wchar_t* opaque) = 0;
    virtual const wchar_t* GetNonce() = 0;
    virtual void SetNonce(const wchar_t* nonce) = 0;
    // The client nonce is made on first use.
    virtual const wchar_t* GetCNonce() = 0;
    virtual void SetCNonce(const wchar_t* clientNonce) = 0;
    // Gives the new count as eight hexadecimal digits.
    virtual const wchar_t* IncrNonceCount() = 0;
    virtual void ResetNonceCount() = 0;
    virtual LONG GetNonceCount() = 0;
    virtual void SetNonceCount(LONG count) = 0;
    virtual const wchar_t* GetNonceCountText() = 0;
    virtual void SetNonceCountText(const wchar_t* text) = 0;

    // The method as it starts a request line, with its blank. An unknown method gives false and leaves `text` alone.
    virtual bool GetHTTPMethodText(std::wstring& text) = 0;

    // Operations of our own stand behind the fixed order above, so that no slot of it moves.

    // The headers themselves, for a reader that looks at them one by one.
    virtual const RequestHeaders& GetExtraHeaderMap() = 0;

protected:
    ~IHTTPNavigateParams() = default;
};

} // namespace XVIOStack
