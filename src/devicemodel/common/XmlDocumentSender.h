/*
 * Declares the sender that puts or posts XML documents to the device. The public methods differ in
 * their arguments only and meet in SendDocument, which uses SendPayload for one exchange and
 * RetryWhileUnavailable for repeats after a 503. Initialize comes first, because the other
 * operations need its client.
 */
#pragma once

#include "devicemodel/common/IXmlDocumentSender.h"

#include <string>

namespace XVDeviceModel {

// Hands out no reference to itself, so it may live on the stack.
class CXmlDocumentSender final : public XVUtils::TDisposable<IXmlDocumentSender> {
public:
    HRESULT Initialize(XVIOStack::IHTTPClient* client) override;
    HRESULT PutDocument(IXmlDocument* document, const std::wstring& uri, bool drain, std::wstring& etag,
                        std::wstring& location, XVIOStack::ResponseHeaders& headers,
                        XVUtils::IProgress* progress) override;
    HRESULT PutDocument(IXmlDocument* document, const std::wstring& uri, std::wstring& etag, std::wstring& location,
                        XVIOStack::ResponseHeaders& headers, XVUtils::IProgress* progress) override;
    HRESULT PostDocument(const std::wstring& uri, std::wstring& etag, std::wstring& location,
                         XVIOStack::ResponseHeaders& headers, XVUtils::IProgress* progress) override;
    HRESULT PostDocument(IXmlDocument* document, const std::wstring& uri, std::wstring& etag, std::wstring& location,
                         XVIOStack::ResponseHeaders& headers, XVUtils::IProgress* progress) override;
    void SetRetryTimeout(DWORD milliseconds) override;

private:
    // The arguments of one public operation.
    struct Request {
        XVIOStack::HTTPMethod method;
        // The reference members let a const Request still deliver results to the caller. They must
        // not outlive the call that built it.
        const std::wstring& uri;
        bool drain;
        // Goes out as the condition of the request, and comes back as the tag of the answer on
        // success.
        std::wstring& etag;
        std::wstring& location;
        XVIOStack::ResponseHeaders& headers;
        XVUtils::IProgress* progress;
    };

    static constexpr DWORD kDefaultRetryTimeoutMs = 10000;

    HRESULT SendDocument(IXmlDocument* document, const Request& request);
    HRESULT RetryWhileUnavailable(const std::string& body, const Request& request);
    HRESULT SendPayload(const std::string& body, const Request& request);

    // Read when the retries of an operation begin, so a change also applies to a request whose
    // first try is still under way.
    DWORD m_retryTimeoutMs = kDefaultRetryTimeoutMs;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_client;
};

} // namespace XVDeviceModel
