#pragma once

#include "iostack/IDeviceConnection.h"
#include "iostack/IHTTPNavigateParams.h"
#include "utils/CiString.h"

#include <map>
#include <string>

namespace XVIOStack {

using ResponseHeaders = std::map<XVUtils::ci_wstring, std::wstring>;

// The HTTP/1.1 client over one device connection. Any thread may call Navigate, which runs one exchange at a time. The
// getters describe the last exchange, are meant for the thread that ran it, and their pointers last until the next.
class IHTTPClient : public virtual IDisposable {
public:
    virtual ~IHTTPClient() = default;

    // Replaces the connection, closing the session of the old one.
    virtual HRESULT Initialize(IDeviceConnection* connection) = 0;

    // The root is put in front of every request's URI.
    virtual void SetRoot(const wchar_t* root) = 0;
    virtual const wchar_t* GetRoot() = 0;

    // Keeps the connection open over a series of exchanges. A busy channel is tried again until `timeoutMs` is over.
    virtual HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) = 0;
    virtual HRESULT CloseSession() = 0;

    // Succeeds whenever a complete response came, whatever its status.
    virtual HRESULT Navigate(IHTTPNavigateParams* params, XVUtils::IProgress* progress) = 0;
    virtual HRESULT Navigate(const wchar_t* uri, HTTPMethod method, XVUtils::IProgress* progress) = 0;

    // With a user name set, these credentials replace those of each exchange's params.
    virtual void SetUserName(const wchar_t* name) = 0;
    virtual void SetPassword(const wchar_t* password) = 0;

    virtual const wchar_t* GetRequest() = 0;

    // Adds no reference.
    virtual IDeviceConnection* GetDeviceConnection() = 0;

    // 0 when no response came.
    virtual int GetStatusCode() = 0;
    // The response header as it was received.
    virtual const char* GetHeader() = 0;
    virtual DWORD GetHeaderLength() = 0;

    // Null when the client holds no body bytes. Otherwise GetContentLength bytes may be read from it.
    virtual const BYTE* GetContent() = 0;
    // -1 when the length is not known.
    virtual long GetContentLength() = 0;

    // Null when the response has no such header.
    virtual const wchar_t* GetContentType() = 0;
    virtual const wchar_t* GetHeaderEntry(const wchar_t* name) = 0;
    virtual void GetHeaders(ResponseHeaders& headers) = 0;
};

} // namespace XVIOStack
