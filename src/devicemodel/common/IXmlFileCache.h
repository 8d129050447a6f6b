#pragma once

#include "iostack/IDeviceConnection.h"
#include "iostack/IHTTPClient.h"
#include "utils/Disposable.h"
#include "utils/Progress.h"

#include <windows.h>

#include <string>

namespace XVDeviceModel {

// When a text was fetched, in UTC. Both are the same instant.
struct CacheTimes {
    SYSTEMTIME Updated{};
    SYSTEMTIME Expires{};
};

// Fetches the text of a device's documents and keeps copies on disk, shared by all processes that drive the device.
// Any thread may call once Initialize has returned.
class IXmlFileCache : public virtual IDisposable {
public:
    // The folder of canned responses that Initialize gives to a stub connection.
    virtual void RootPath(const std::wstring& path) = 0;
    virtual const std::wstring& RootPath() = 0;

    // Starts from an empty cache folder and keeps a reference on the client.
    virtual HRESULT Initialize(const std::wstring& modelName, const std::wstring& serialNumber,
                               XVIOStack::IDeviceConnection* connection, XVIOStack::IHTTPClient* client) = 0;
    virtual HRESULT Terminate() = 0;

    virtual HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) = 0;
    virtual HRESULT CloseSession() = 0;

    // An entity tag that is not empty makes the request conditional. Success replaces it by the text's own, which is
    // empty for a text from disk.
    virtual HRESULT GetStringForUri(const std::wstring& uri, bool bypassDiskCache, std::wstring& etag,
                                    std::string& text, CacheTimes& times, XVUtils::IProgress* progress) = 0;

    virtual HRESULT PurgeCache() = 0;
    virtual HRESULT PurgeFile(const std::wstring& uri) = 0;
};

} // namespace XVDeviceModel
