#include "devicemodel/scan/JobDataAdaptorHelper.h"

#include "devicemodel/scan/JobWithXsAnyElement.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

XVScanXml::scan::CScanJob CJobDataAdaptorHelper::AccessScanJob(IXmlDocument* document)
{
    XV_LOG_FUNCTION();

    const auto job = document ? document->GetDocument<XVKosmXml::CXVKosmXml>().Job().Find() : std::nullopt;
    if (!job) {
        XV_LOG_ERROR(L"CScanJobDataAdaptorHelper::AccessScanJob: !document.Job.exists ");
        throw CXmlNotAccessibleException("AccessScanJob");
    }

    CJobWithScanJobElement wrapper(*job);
    if (const auto& scanJob = wrapper.FindElement())
        return *scanJob;
    XV_LOG_ERROR(L"CScanJobDataAdaptorHelper::AccessScanJob: missing scanJob element ");
    throw CXmlNotAccessibleException("AccessScanJob");
}

} // namespace XVDeviceModel
