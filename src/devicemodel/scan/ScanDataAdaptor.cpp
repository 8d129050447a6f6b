#include "devicemodel/scan/ScanDataAdaptor.h"

#include "devicemodel/common/FWJobsHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/scan/ScanJobDataAdaptorHelper.h"
#include "devicemodel/scan/ScanSettingsDataAdaptorHelper.h"
#include "devicemodel/scan/ScanStatusDataAdaptorHelper.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

using XVUtils::DisposablePtr;

CScanDataAdaptor::CScanDataAdaptor(IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client)
    : CDataAdaptorImpl(cache, client)
{}

HRESULT CScanDataAdaptor::Initialize(XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();

    static constexpr std::pair<const wchar_t*, const wchar_t*> kResources[] = {
        {ResourceType::kScanCaps, L"Failed to register ScanCaps resource with the XML document cache."},
        {ResourceType::kJob, L"Failed to register FWJob resource with the XML document cache."},
        {ResourceType::kScanStatus, L"Failed to register ScanStatus resource with the XML document cache."},
    };

    try {
        XV_FAIL_IF_FAILED(CDataAdaptorImpl::Initialize(progress),
                          L"CScanDataAdaptor::CDataAdaptorImpl::Initialize failed %ld", xvResult);

        HRESULT hr = S_OK;
        for (const auto& [type, failureMessage] : kResources) {
            if (FAILED(RegisterKnownResource(*m_pIXmlDocumentCache, type))) {
                XV_LOG_ERROR(L"%s", failureMessage);
                hr = E_FAIL;
            }
        }
        XV_RETURN(hr);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CScanDataAdaptor::SetInputSource(EInputSource source)
{
    XV_LOG_FUNCTION(L"eInputSource = %d", source);

    m_eInputSource = source;

    // Reading any of its limits shows at once whether the device has this source.
    DWORD resolution = 0;
    XV_RETURN(GetMaxXRes(resolution));
}

HRESULT CScanDataAdaptor::GetModelName(std::wstring& name) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetModelName(name));
}

HRESULT CScanDataAdaptor::GetMaxXRes(DWORD& resolution) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMaxXRes(m_eInputSource, resolution));
}

HRESULT CScanDataAdaptor::GetMaxYRes(DWORD& resolution) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMaxYRes(m_eInputSource, resolution));
}

HRESULT CScanDataAdaptor::GetMinXRes(DWORD& resolution) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMinXRes(m_eInputSource, resolution));
}

HRESULT CScanDataAdaptor::GetMinYRes(DWORD& resolution) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMinYRes(m_eInputSource, resolution));
}

HRESULT CScanDataAdaptor::GetMaxWidth(DWORD& width) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMaxWidth(m_eInputSource, width));
}

HRESULT CScanDataAdaptor::GetMinWidth(DWORD& width) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMinWidth(m_eInputSource, width));
}

HRESULT CScanDataAdaptor::GetMaxHeight(DWORD& height) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMaxHeight(m_eInputSource, height));
}

HRESULT CScanDataAdaptor::GetMinHeight(DWORD& height) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMinHeight(m_eInputSource, height));
}

HRESULT CScanDataAdaptor::GetMaxAdfPages(DWORD& pages) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetMaxAdfPages(pages));
}

HRESULT CScanDataAdaptor::GetResolutions(std::vector<ResolutionEntry>& resolutions) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetResolutions(m_eInputSource, resolutions));
}

HRESULT CScanDataAdaptor::GetInputSourceOptions(std::vector<EInputSourceOption>& options) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetInputSourceOptions(m_eInputSource, options));
}

HRESULT CScanDataAdaptor::GetColorEntries(std::vector<ColorEntry>& entries) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetColorEntries(entries));
}

HRESULT CScanDataAdaptor::GetDuplexInfo(bool& supported, DWORD& maxWidth, DWORD& maxHeight) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().GetDuplexInfo(supported, maxWidth, maxHeight));
}

HRESULT CScanDataAdaptor::IsSinglePageSupported(bool& supported) const
{
    XV_LOG_FUNCTION();
    XV_RETURN(Caps().IsSinglePageSupported(supported));
}

HRESULT CScanDataAdaptor::GetScanSettingsPayload(IXmlDocumentFactory* factory, const ScanJobSettings& settings,
                                                 IXmlDocument** document)
{
    XV_LOG_FUNCTION();

    XV_FAIL_IF_FAILED(CScanSettingsDataAdaptorHelper::GetScanSettingsPayload(factory, settings, document),
                      L"CScanDataAdaptor::CDataAdaptorImpl::GetScanSettingsPayload failed %ld", xvResult);
    XV_RETURN(S_OK);
}

HRESULT CScanDataAdaptor::EvaluateJobState(IXmlDocument* document, EFWJobState& jobState)
{
    XV_LOG_FUNCTION();

    jobState = FJS_Unknown;
    FWJob job;
    XV_RETURN_IF_FAILED(CFWJobsHelper(nullptr, nullptr, /*readBeforeCancel=*/true).GetJob(document, &job));
    jobState = job.JobState;
    XV_RETURN(S_OK);
}

HRESULT CScanDataAdaptor::GetJobAndPageState(const std::wstring& jobUri, EFWJobState& jobState,
                                             EPageState& pageState) const
{
    XV_LOG_FUNCTION();

    pageState = ePageState_Unknown;
    DisposablePtr<IXmlDocument> document;
    XV_RETURN_IF_FAILED(FetchJob(jobUri, document.put(), jobState));

    HRESULT hr = S_OK;
    if (jobState == FJS_Processing) {
        PreScanPageInfo page;
        hr = CScanJobDataAdaptorHelper::GetPreScanInfo(document.get(), page);
        pageState = page.PageState;
    } else if (jobState == FJS_ProcessingError || jobState == FJS_Canceled || jobState == FJS_Completed) {
        PostScanPageInfo page;
        hr = CScanJobDataAdaptorHelper::GetPostScanInfo(document.get(), page);
        pageState = page.PageState;
    } else {
        XV_LOG_WARNING(L"GetJobAndPageState: JobState (%d) invalid per spec...", jobState);
    }
    XV_RETURN(hr);
}

HRESULT CScanDataAdaptor::GetPreScanInfo(const std::wstring& jobUri, EFWJobState& jobState, PreScanPageInfo& info) const
{
    XV_LOG_FUNCTION();

    info = {};
    DisposablePtr<IXmlDocument> document;
    XV_RETURN_IF_FAILED(FetchJob(jobUri, document.put(), jobState));

    if (jobState != FJS_Processing) {
        XV_LOG_INFO(1, L"GetPreScanInfo: JobState (%d) 5:canceled, 6:completed ", jobState);
        XV_RETURN(S_OK);
    }
    XV_RETURN(CScanJobDataAdaptorHelper::GetPreScanInfo(document.get(), info));
}

HRESULT CScanDataAdaptor::GetPostScanInfo(const std::wstring& jobUri, EFWJobState& jobState,
                                          PostScanPageInfo& info) const
{
    XV_LOG_FUNCTION();

    info = {};
    DisposablePtr<IXmlDocument> document;
    XV_RETURN_IF_FAILED(FetchJob(jobUri, document.put(), jobState));

    XV_RETURN_IF(jobState == FJS_Canceled, S_OK);
    XV_FAIL_IF(jobState != FJS_Processing && jobState != FJS_Completed, E_FAIL,
               L"CScanDataAdaptor:: GetPostScanInfo: invalid eJobState %d (by spec)", jobState);
    XV_RETURN(CScanJobDataAdaptorHelper::GetPostScanInfo(document.get(), info));
}

HRESULT CScanDataAdaptor::GetScannerState(EScannerState& state) const
{
    XV_LOG_FUNCTION();

    DisposablePtr<IXmlDocument> document;
    XV_FAIL_IF_FAILED(FetchStatus(document.put()),
                      L"CScanDataAdaptor:: GetScannerState: GetDocument failed hr = 0x%08x", xvResult);

    ScanStatusInfo status;
    const HRESULT hr = CScanStatusDataAdaptorHelper::GetScanStatus(document.get(), status);
    state = status.ScannerState;
    XV_RETURN(hr);
}

HRESULT CScanDataAdaptor::GetAdfState(EAdfState& state) const
{
    XV_LOG_FUNCTION();

    DisposablePtr<IXmlDocument> document;
    XV_FAIL_IF_FAILED(FetchStatus(document.put()), L"CScanDataAdaptor:: GetAdfState: GetDocument failed hr = 0x%08x",
                      xvResult);

    ScanStatusInfo status;
    const HRESULT hr = CScanStatusDataAdaptorHelper::GetScanStatus(document.get(), status);
    state = status.AdfState;
    XV_RETURN(hr);
}

HRESULT CScanDataAdaptor::FetchJob(const std::wstring& jobUri, IXmlDocument** document, EFWJobState& jobState) const
{
    jobState = FJS_Unknown;
    XV_RETURN_IF(!m_pIXmlDocumentCache, E_UNEXPECTED);
    try {
        XV_FAIL_IF_FAILED(m_pIXmlDocumentCache->GetDocument(ResourceType::kJob, jobUri, document, nullptr),
                          L"Unable to read the job %s, hr = 0x%08x", jobUri, xvResult);
        return EvaluateJobState(*document, jobState);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CScanDataAdaptor::FetchStatus(IXmlDocument** document) const
{
    XV_RETURN_IF(!m_pIXmlDocumentCache, E_UNEXPECTED);
    try {
        return m_pIXmlDocumentCache->GetDocument(ResourceType::kScanStatus, document, nullptr);
    }
    XV_CATCH_RETURN(E_FAIL)
}

} // namespace XVDeviceModel
