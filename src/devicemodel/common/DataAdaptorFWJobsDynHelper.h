#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/FWJob.h"
#include "devicemodel/common/IXmlDocumentCache.h"

#include <vector>

namespace XVDeviceModel {

// Turns a job document into a record and back.
class CFWJobsDataAdaptorHelper {
public:
    // Keeps a reference on the cache, which only GetFWJobCmd needs.
    explicit CFWJobsDataAdaptorHelper(IXmlDocumentCache* cache);
    virtual ~CFWJobsDataAdaptorHelper() = default;

    // Changes only the fields whose element is there. E_ACCESSDENIED for a document that is not one job.
    HRESULT GetJob(IXmlDocument* document, FWJob* job) const;
    // The jobs of a job list, or the one job of a job document.
    HRESULT GetJobs(IXmlDocument* document, std::vector<FWJob>& jobs) const;

    // The document that asks the device to put the job into job.JobState, with one reference for the caller.
    HRESULT GetFWJobCmd(const FWJob& job, IXmlDocument** document) const;

private:
    static XVKosmXml::jobs::CJob AccessFWJob(IXmlDocument& document);
    HRESULT TransferData(const XVKosmXml::jobs::CJob& element, FWJob* job) const;

    XVUtils::DisposablePtr<IXmlDocumentCache> m_cache;
    const XVXml::EnumerationTable m_jobStates{XVKosmXml::jobs::kJobStateTexts, FJS_Completed};
    const XVXml::EnumerationTable m_jobCategories{XVKosmXml::jobs::kJobCategoryTexts, FJC_FaxTest};
};

} // namespace XVDeviceModel
