#include "devicemodel/common/DataAdaptorFWJobsDynHelper.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

using XVKosmXml::CXVKosmXml;
using XVKosmXml::jobs::CJob;

CFWJobsDataAdaptorHelper::CFWJobsDataAdaptorHelper(IXmlDocumentCache* cache) : m_cache(cache) {}

HRESULT CFWJobsDataAdaptorHelper::GetJob(IXmlDocument* document, FWJob* job) const
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!document || !job, E_INVALIDARG);

    try {
        XV_RETURN(TransferData(AccessFWJob(*document), job));
    } catch (const CXmlNotAccessibleException& exception) {
        XV_LOG_EXCEPTION(L"Not a job document: %S", exception.what());
        XV_RETURN(E_ACCESSDENIED);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CFWJobsDataAdaptorHelper::GetJobs(IXmlDocument* document, std::vector<FWJob>& jobs) const
{
    XV_LOG_FUNCTION();
    jobs.clear();
    XV_RETURN_IF(!document, E_INVALIDARG);

    try {
        const auto root = document->GetDocument<CXVKosmXml>();
        const auto list = root.JobList().Find();
        XV_RETURN_IF(!list, GetJob(document, &jobs.emplace_back()));
        for (const CJob& element : list->Job().All())
            XV_RETURN_IF_FAILED(TransferData(element, &jobs.emplace_back()));
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CFWJobsDataAdaptorHelper::GetFWJobCmd(const FWJob& job, IXmlDocument** document) const
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;
    XV_RETURN_IF(!m_cache, E_UNEXPECTED);

    try {
        XVUtils::DisposablePtr<IXmlDocument> command;
        XV_RETURN_IF_FAILED(m_cache->CreateEmptyDocument(ResourceType::kJob, command.put()));
        XV_RETURN_IF(!command, E_ACCESSDENIED);

        const auto root = command->GetDocument<CXVKosmXml>().Job();
        const CJob element = root.Exists() ? root.First() : root.Append();
        element.JobUrl().Append().SetText(job.JobUrl);
        if (std::wstring state; SUCCEEDED(m_jobStates.MapEnumToSchema(job.JobState, state)))
            element.JobState().Append().SetText(state);

        *document = command.release();
        return S_OK;
    } catch (const CXmlNotAccessibleException&) {
        XV_RETURN(E_SM_INFORMATIONNOTSUPPLIED);
    }
    XV_CATCH_RETURN(E_FAIL)
}

CJob CFWJobsDataAdaptorHelper::AccessFWJob(IXmlDocument& document)
{
    XV_LOG_FUNCTION();
    const auto root = document.GetDocument<CXVKosmXml>().Job().Find();
    if (!root)
        throw CXmlNotAccessibleException("AccessFWJob");
    return *root;
}

HRESULT CFWJobsDataAdaptorHelper::TransferData(const CJob& element, FWJob* job) const
{
    XV_LOG_FUNCTION();
    if (const auto url = element.JobUrl().Find())
        job->JobUrl = url->GetText();
    if (const auto update = element.JobStateUpdate().Find())
        job->JobStateUpdate = update->GetText();
    if (const auto state = element.JobState().Find())
        XV_RETURN_IF_FAILED(m_jobStates.MapSchemaToEnum(state->GetText(), job->JobState));
    if (const auto category = element.JobCategory().Find())
        XV_RETURN_IF_FAILED(m_jobCategories.MapSchemaToEnum(category->GetText(), job->JobCategory));
    return S_OK;
}

} // namespace XVDeviceModel
