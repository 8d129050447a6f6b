#pragma once

#include "devicemodel/common/FWJob.h"
#include "devicemodel/common/IXmlDocumentCache.h"
#include "iostack/IHTTPClient.h"

#include <string>
#include <vector>

namespace XVDeviceModel {

// Cuts an absolute URL down to its path. E_FAIL, with the URL as it was, when it has none.
HRESULT MakeRelativeJobUrl(std::wstring& url);

// Reads and cancels the device's jobs. Made for one operation.
class CFWJobsHelper {
public:
    // Keeps a reference on both. Reading a document at hand needs neither.
    CFWJobsHelper(IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client, bool readBeforeCancel);
    virtual ~CFWJobsHelper() = default;

    HRESULT GetJob(IXmlDocument* document, FWJob* job) const;
    // An answer without a document is a success that leaves the job cleared.
    HRESULT GetJob(const std::wstring& url, FWJob* job) const;
    HRESULT GetJobDocument(const std::wstring& url, IXmlDocument** document, std::wstring& etag) const;
    // The jobs that the device lists. An answer without a document lists none.
    HRESULT GetJobs(std::vector<FWJob>& jobs) const;

    // With readBeforeCancel, a job that has already ended is left alone.
    HRESULT CancelJob(const std::wstring& url, bool drain, XVUtils::IProgress* progress) const;

private:
    XVUtils::DisposablePtr<IXmlDocumentCache> m_cache;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_client;
    const bool m_readBeforeCancel;
};

} // namespace XVDeviceModel
