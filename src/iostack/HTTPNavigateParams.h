#pragma once

#include "iostack/IHTTPNavigateParams.h"

namespace XVIOStack {

// A value object. It starts as a GET without a URI, a body, credentials or callbacks.
class CHTTPNavigateParams final : public IHTTPNavigateParams {
public:
    const wchar_t* GetURI() override;
    void SetURI(const wchar_t* uri) override;
    const wchar_t* GetUserName() override;
    void SetUserName(const wchar_t* name) override;
    const wchar_t* GetPassword() override;
    void SetPassword(const wchar_t* password) override;
    HTTPMethod GetHTTPRequestMethod() override;
    void SetHTTPRequestMethod(HTTPMethod method) override;

    const wchar_t* GetExtraHeaders() override;
    void SetExtraHeaders(const RequestHeaders& headers) override;
    void SetExtraHeaders(const wchar_t* text) override;
    const wchar_t* GetExtraHeader(const std::wstring& name) override;
    void AddExtraHeader(const std::wstring& name, const std::wstring& value) override;
    const RequestHeaders& GetExtraHeaderMap() override;

    const wchar_t* GetDataType() override;
    void SetDataType(const wchar_t* type) override;
    DWORD GetDataLength(bool* suppressContentLength) override;
    void SetDataLength(DWORD length, bool suppressContentLength) override;
    bool GetSuppressContentLength() override;
    void SetSuppressContentLength(bool suppress) override;
    const BYTE* GetData() override;
    void SetData(const BYTE* data) override;

    DWORD GetFlags() override;
    void SetFlags(DWORD flags) override;

    HTTP_CONTENT_BUFFER* GetContentBuffer() override;
    void SetContentBuffer(HTTP_CONTENT_BUFFER* buffer) override;

    void* GetSendStatusParam() override;
    void SetSendStatusParam(void* param) override;
    void* GetReadStatusParam() override;
    void SetReadStatusParam(void* param) override;
    void* GetReadContentParam() override;
    void SetReadContentParam(void* param) override;
    HTTPStatusCallback GetSendStatusCallback() override;
    void SetSendStatusCallback(HTTPStatusCallback callback) override;
    HTTPStatusCallback GetReadStatusCallback() override;
    void SetReadStatusCallback(HTTPStatusCallback callback) override;
    HTTPContentCallback GetReadContentCallback() override;
    void SetReadContentCallback(HTTPContentCallback callback) override;

    HTTPAuthScheme GetAuthScheme() override;
    void SetAuthScheme(HTTPAuthScheme scheme) override;
    bool TriedAuthenticating() override;
    void SetTriedAuthenticating(bool tried) override;
    const wchar_t* GetRealm() override;
    void SetRealm(const wchar_t* realm) override;
    const wchar_t* GetOpaque() override;
    void SetOpaque(const wchar_t* opaque) override;
    const wchar_t* GetNonce() override;
    void SetNonce(const wchar_t* nonce) override;
    const wchar_t* GetCNonce() override;
    void SetCNonce(const wchar_t* clientNonce) override;
    const wchar_t* IncrNonceCount() override;
    void ResetNonceCount() override;
    LONG GetNonceCount() override;
    void SetNonceCount(LONG count) override;
    const wchar_t* GetNonceCountText() override;
    void SetNonceCountText(const wchar_t* text) override;

    bool GetHTTPMethodText(std::wstring& text) override;

private:
    std::wstring m_uri;
    std::wstring m_userName;
    std::wstring m_password;
    HTTPMethod m_method = HTTP_METHOD_GET;
    std::wstring m_extraHeadersText;
    std::wstring m_dataType;
    DWORD m_dataLength = 0;
    bool m_suppressContentLength = false;
    const BYTE* m_data = nullptr;
    DWORD m_flags = 0;
    HTTP_CONTENT_BUFFER* m_contentBuffer = nullptr;
    void* m_sendStatusParam = nullptr;
    void* m_readStatusParam = nullptr;
    void* m_readContentParam = nullptr;
    HTTPStatusCallback m_sendStatusCallback = nullptr;
    HTTPStatusCallback m_readStatusCallback = nullptr;
    HTTPContentCallback m_readContentCallback = nullptr;
    RequestHeaders m_extraHeaders;
    HTTPAuthScheme m_authScheme = HTTP_AUTH_NONE;
    bool m_triedAuthenticating = false;
    std::wstring m_realm;
    std::wstring m_opaque;
    std::wstring m_nonce;
    std::wstring m_clientNonce;
    LONG m_nonceCount = 0;
    std::wstring m_nonceCountText;
};

} // namespace XVIOStack
