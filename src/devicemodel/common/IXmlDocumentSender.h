#pragma once

#include "devicemodel/common/XmlDocument.h"
#include "iostack/IHTTPClient.h"
#include "utils/Progress.h"

#include <string>

namespace XVDeviceModel {

// Sends a document to a resource of the device, and again while the device answers 503 and the retry budget lasts.
// A status other than 200 to 206 is a failure of facility FACILITY_HTTP. One caller at a time.
//
// etag: sent as "If-None-Match" unless empty; success replaces it by the answer's.
// location: the "Location" of a successful answer, else empty.
// headers: those of the last answer, whatever its status.
class IXmlDocumentSender : public virtual IDisposable {
public:
    // Keeps a reference on the client.
    virtual HRESULT Initialize(XVIOStack::IHTTPClient* client) = 0;

    // Without `drain`, what the device has left unread is not read and dropped before the request.
    virtual HRESULT PutDocument(IXmlDocument* document, const std::wstring& uri, bool drain, std::wstring& etag,
                                std::wstring& location, XVIOStack::ResponseHeaders& headers,
                                XVUtils::IProgress* progress) = 0;
    virtual HRESULT PutDocument(IXmlDocument* document, const std::wstring& uri, std::wstring& etag,
                                std::wstring& location, XVIOStack::ResponseHeaders& headers,
                                XVUtils::IProgress* progress) = 0;
    // Posts an empty body.
    virtual HRESULT PostDocument(const std::wstring& uri, std::wstring& etag, std::wstring& location,
                                 XVIOStack::ResponseHeaders& headers, XVUtils::IProgress* progress) = 0;
    virtual HRESULT PostDocument(IXmlDocument* document, const std::wstring& uri, std::wstring& etag,
                                 std::wstring& location, XVIOStack::ResponseHeaders& headers,
                                 XVUtils::IProgress* progress) = 0;

    virtual void SetRetryTimeout(DWORD milliseconds) = 0;
};

} // namespace XVDeviceModel
