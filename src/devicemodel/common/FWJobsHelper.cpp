#include "devicemodel/common/FWJobsHelper.h"

#include "devicemodel/common/DataAdaptorFWJobsDynHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/common/XmlDocumentSender.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

namespace {

constexpr wchar_t kJobListUri[] = L"/Jobs/JobList";

} // namespace

HRESULT MakeRelativeJobUrl(std::wstring& url)
{
    XV_LOG_FUNCTION(L"%s", url);
    if (url.starts_with(L'/'))
        return S_OK;

    // The path begins at the first slash after the two of the scheme.
    constexpr int kSlashesUpToPath = 3;
    size_t slash = 0;
    for (int count = 0; count < kSlashesUpToPath; ++count) {
        slash = url.find(L'/', slash + 1);
        XV_RETURN_IF(slash == std::wstring::npos, E_FAIL);
    }
    url.erase(0, slash);
    return S_OK;
}

CFWJobsHelper::CFWJobsHelper(IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client, bool readBeforeCancel)
    : m_cache(cache), m_client(client), m_readBeforeCancel(readBeforeCancel)
{}

HRESULT CFWJobsHelper::GetJob(IXmlDocument* document, FWJob* job) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(CFWJobsDataAdaptorHelper(m_cache.get()).GetJob(document, job));
}

HRESULT CFWJobsHelper::GetJob(const std::wstring& url, FWJob* job) const
{
    XV_LOG_FUNCTION(L"%s", url);
    XV_RETURN_IF(!job, E_INVALIDARG);
    *job = {};

    XVUtils::DisposablePtr<IXmlDocument> document;
    std::wstring etag;
    const HRESULT hr = GetJobDocument(url, document.put(), etag);
    XV_RETURN_IF(hr == E_KCM_HTTP_NO_CONTENT || hr == E_KCM_HTTP_NOT_MODIFIED, S_OK);
    XV_RETURN(document ? GetJob(document.get(), job) : hr);
}

HRESULT CFWJobsHelper::GetJobDocument(const std::wstring& url, IXmlDocument** document, std::wstring& etag) const
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!m_cache, E_UNEXPECTED);

    try {
        XV_RETURN(m_cache->GetDocument(ResourceType::kJob, url, etag, document, nullptr));
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CFWJobsHelper::GetJobs(std::vector<FWJob>& jobs) const
{
    XV_LOG_FUNCTION();
    jobs.clear();
    XVUtils::DisposablePtr<IXmlDocument> document;
    std::wstring etag;
    const HRESULT hr = GetJobDocument(kJobListUri, document.put(), etag);
    XV_RETURN_IF(hr == E_KCM_HTTP_NO_CONTENT, S_OK);
    XV_RETURN(document ? CFWJobsDataAdaptorHelper(m_cache.get()).GetJobs(document.get(), jobs) : hr);
}

HRESULT CFWJobsHelper::CancelJob(const std::wstring& url, bool drain, XVUtils::IProgress* progress) const
{
    XV_LOG_FUNCTION(L"%s", url);

    try {
        if (m_readBeforeCancel) {
            FWJob current;
            XV_RETURN_IF_FAILED(GetJob(url, &current));
            XV_RETURN_IF(current.JobState == FJS_Canceled || current.JobState == FJS_Completed, S_OK);
        }

        FWJob cancelled;
        cancelled.JobUrl = url;
        cancelled.JobState = FJS_Canceled;
        XVUtils::DisposablePtr<IXmlDocument> command;
        XV_RETURN_IF_FAILED(CFWJobsDataAdaptorHelper(m_cache.get()).GetFWJobCmd(cancelled, command.put()));

        CXmlDocumentSender sender;
        sender.SetNoDelete(true);
        XV_RETURN_IF_FAILED(sender.Initialize(m_client.get()));
        std::wstring etag;
        std::wstring location;
        XVIOStack::ResponseHeaders headers;
        XV_RETURN(sender.PutDocument(command.get(), url, drain, etag, location, headers, progress));
    }
    XV_CATCH_RETURN(E_FAIL)
}

} // namespace XVDeviceModel
