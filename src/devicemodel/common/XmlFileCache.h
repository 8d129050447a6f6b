#pragma once

#include "devicemodel/common/IXmlFileCache.h"
#include "winapi/Handles.h"

#include <string>

namespace XVDeviceModel {

// The cache folder is <data directory>\<model name>\XmlFileCache\<serial number>, and a URI's path is its file's path
// inside; a URI that has no such file (CachePaths.h) is always fetched from the device. Every access to the folder
// happens under a mutex that is named after the device.
class CXmlFileCache final : public XVUtils::TDisposable<IXmlFileCache> {
public:
    CXmlFileCache();
    ~CXmlFileCache() override;

    // Before Initialize: every text then comes from the device, nothing is kept on disk, and the serial number names
    // no folder, so it may be any text.
    void KeepOffTheDisk() { m_onDisk = false; }

    void RootPath(const std::wstring& path) override;
    const std::wstring& RootPath() override;
    HRESULT Initialize(const std::wstring& modelName, const std::wstring& serialNumber,
                       XVIOStack::IDeviceConnection* connection, XVIOStack::IHTTPClient* client) override;
    HRESULT Terminate() override;
    HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) override;
    HRESULT CloseSession() override;
    HRESULT GetStringForUri(const std::wstring& uri, bool bypassDiskCache, std::wstring& etag, std::string& text,
                            CacheTimes& times, XVUtils::IProgress* progress) override;
    HRESULT PurgeCache() override;
    HRESULT PurgeFile(const std::wstring& uri) override;

private:
    HRESULT CreateCacheMutex();
    HRESULT AcquireCacheMutex();
    void ReleaseCacheMutex();
    template <class Action>
    HRESULT WithCacheMutex(Action action);

    HRESULT EvaluateCachePath();
    void PrepareStubConnection(XVIOStack::IDeviceConnection& connection) const;
    std::wstring CacheFileOf(const std::wstring& uri) const;

    HRESULT GetStringFromCache(const std::wstring& uri, std::wstring& etag, std::string& text, CacheTimes& times) const;
    HRESULT GetStringFromHttp(const std::wstring& uri, std::wstring& etag, std::string& text, CacheTimes& times,
                              XVUtils::IProgress* progress);
    HRESULT UpdateCache(const std::wstring& uri, const std::string& text) const;

    std::wstring m_wstrModelName;
    std::wstring m_wstrSerialNumber;
    std::wstring m_wstrRootPath;
    std::wstring m_wstrCacheRootPath;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_pHTTPClient;
    XVWinApi::UniqueHandle m_hCacheMutex;
    bool m_onDisk = true;
};

} // namespace XVDeviceModel
