#pragma once

#include "devicemodel/common/DataAdaptorImpl.h"
#include "devicemodel/common/FWJob.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/scan/ScanDataAdaptorScanCapsHelper.h"
#include "devicemodel/scan/ScanJobTypes.h"
#include "iostack/IHTTPClient.h"

#include <string>
#include <vector>

namespace XVDeviceModel {

// Turns the device's scan documents into values, and scan settings into a document. One caller at a time; no
// exception leaves it. What the device has not written yet is E_SM_INFORMATIONNOTSUPPLIED.
class CScanDataAdaptor final : public CDataAdaptorImpl {
public:
    // Keeps a reference on both. The client may be null.
    CScanDataAdaptor(IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client);

    HRESULT Initialize(XVUtils::IProgress* progress) override;

    // The capabilities, where they differ by source, are those of the source selected here.
    HRESULT SetInputSource(EInputSource source);
    HRESULT GetModelName(std::wstring& name) const;
    HRESULT GetMaxXRes(DWORD& resolution) const;
    HRESULT GetMaxYRes(DWORD& resolution) const;
    HRESULT GetMinXRes(DWORD& resolution) const;
    HRESULT GetMinYRes(DWORD& resolution) const;
    HRESULT GetMaxWidth(DWORD& width) const;
    HRESULT GetMinWidth(DWORD& width) const;
    HRESULT GetMaxHeight(DWORD& height) const;
    HRESULT GetMinHeight(DWORD& height) const;
    HRESULT GetMaxAdfPages(DWORD& pages) const;
    HRESULT GetResolutions(std::vector<ResolutionEntry>& resolutions) const;
    HRESULT GetInputSourceOptions(std::vector<EInputSourceOption>& options) const;
    HRESULT GetColorEntries(std::vector<ColorEntry>& entries) const;
    HRESULT GetDuplexInfo(bool& supported, DWORD& maxWidth, DWORD& maxHeight) const;
    HRESULT IsSinglePageSupported(bool& supported) const;

    static HRESULT GetScanSettingsPayload(IXmlDocumentFactory* factory, const ScanJobSettings& settings,
                                          IXmlDocument** document);

    // Each of the three reads is one request and first clears its outputs. The job state is valid even when the page
    // could not be read.
    static HRESULT EvaluateJobState(IXmlDocument* document, EFWJobState& jobState);
    // The state of the page to come while the job is processing, and of its last page once it has ended or failed.
    HRESULT GetJobAndPageState(const std::wstring& jobUri, EFWJobState& jobState, EPageState& pageState) const;
    // Only a job that is processing has a page to come; for any other the read succeeds without one.
    HRESULT GetPreScanInfo(const std::wstring& jobUri, EFWJobState& jobState, PreScanPageInfo& info) const;
    // A cancelled job succeeds without a page; one that is neither processing nor completed gives E_FAIL.
    HRESULT GetPostScanInfo(const std::wstring& jobUri, EFWJobState& jobState, PostScanPageInfo& info) const;

    // The state is not written when the status could not be fetched.
    HRESULT GetScannerState(EScannerState& state) const;
    HRESULT GetAdfState(EAdfState& state) const;

private:
    CScanDataAdaptorScanCapsHelper Caps() const { return CScanDataAdaptorScanCapsHelper(m_pIXmlDocumentCache); }
    HRESULT FetchJob(const std::wstring& jobUri, IXmlDocument** document, EFWJobState& jobState) const;
    HRESULT FetchStatus(IXmlDocument** document) const;

    EInputSource m_eInputSource = eInputSource_Unknown;
};

} // namespace XVDeviceModel
