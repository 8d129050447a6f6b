// The scan session's answers to what the device can do.

#include "driver/RestScan2.h"
#include "logging/Log.h"
#include "winapi/ScopeExit.h"

#include <algorithm>

XV_LOG_SOURCE_FILE_AS(QZScanVorelMiniDvr, "RestScan2.cpp");

using namespace XVDeviceModel;
using XVWinApi::ScopeExit;

namespace XVRestScan {

namespace {

constexpr double kDefaultMaxInches = 1000.0;
constexpr double kDefaultMinInches = 100.0;
constexpr double kNoFeederMaxInches = 100.0;
constexpr double kNoFeederMinInches = 10.0;

} // namespace

HRESULT CRestScan2::LazyGetScanCapabilitiesInterface()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF(m_pIScanCapabilities, S_OK);
    XV_RETURN_IF(!m_pIScanService, E_POINTER);
    XV_RETURN_IF_FAILED(m_pIScanService->GetCapabilities(m_pIScanCapabilities.put()));
    XV_RETURN(m_pIScanCapabilities ? S_OK : E_POINTER);
}

HRESULT CRestScan2::GetCapabilities(IScanCapabilities** capabilities)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    *capabilities = nullptr;
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    *capabilities = XVUtils::DisposablePtr<IScanCapabilities>(m_pIScanCapabilities).release();
    return S_OK;
}

HRESULT CRestScan2::SelectSource(EInputSource source)
{
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    return m_pIScanCapabilities->SetInputSource(source);
}

HRESULT CRestScan2::GetMaxXRes(DWORD* maxXRes)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    XV_RETURN(m_pIScanCapabilities->GetMaxXRes(*maxXRes));
}

HRESULT CRestScan2::GetMaxYRes(DWORD* maxYRes)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    XV_RETURN(m_pIScanCapabilities->GetMaxYRes(*maxYRes));
}

HRESULT CRestScan2::GetMinRes(DWORD* minRes)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    XV_RETURN(m_pIScanCapabilities->GetMinXRes(*minRes));
}

HRESULT CRestScan2::IsJPEGSupported(EColorType colorType, bool* supported)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    XV_RETURN(m_pIScanCapabilities->IsJPEGSupported(colorType, *supported));
}

HRESULT CRestScan2::IsDuplexSupported(bool* supported)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    XV_RETURN(m_pIScanCapabilities->IsDuplexSupported(*supported));
}

HRESULT CRestScan2::IsSinglePageSupported(bool* supported)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    XV_RETURN(m_pIScanCapabilities->IsSinglePageSupported(*supported));
}

HRESULT CRestScan2::GetMaxOpticalResolution(EInputSource source, DWORD* resolution)
{
    XV_LOG_FUNCTION(L"source=%lu", source);
    const CAutoCriticalSection lock(m_csCalls);
    DWORD x = 0;
    DWORD y = 0;
    XV_RETURN_IF_FAILED(SelectSource(source));
    XV_RETURN_IF_FAILED(m_pIScanCapabilities->GetMaxXRes(x));
    XV_RETURN_IF_FAILED(m_pIScanCapabilities->GetMaxYRes(y));
    *resolution = static_cast<DWORD>(std::min(static_cast<LONG>(x), static_cast<LONG>(y)));
    return S_OK;
}

HRESULT CRestScan2::GetResolutions(EInputSource source, std::vector<ResolutionEntry>& resolutions)
{
    XV_LOG_FUNCTION(L"source=%lu", source);
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(SelectSource(source));
    XV_RETURN(m_pIScanCapabilities->GetResolutions(resolutions));
}

HRESULT CRestScan2::GetExtents(EInputSource source, double* maxWidth, double* maxHeight, double* minWidth,
                               double* minHeight)
{
    XV_LOG_FUNCTION(L"source=%lu", source);
    const CAutoCriticalSection lock(m_csCalls);
    if (source == eInputSource_Adf) {
        bool hasFeeder = false;
        if (SUCCEEDED(IsAdfSupported(&hasFeeder)) && !hasFeeder) {
            *maxWidth = *maxHeight = kNoFeederMaxInches;
            *minWidth = *minHeight = kNoFeederMinInches;
            return S_OK;
        }
    }

    *maxWidth = *maxHeight = kDefaultMaxInches;
    *minWidth = *minHeight = kDefaultMinInches;
    XV_RETURN_IF_FAILED(SelectSource(source));
    for (const auto& [query, inches] :
         {std::pair{&IScanCapabilities::GetMaxWidth, maxWidth}, std::pair{&IScanCapabilities::GetMinWidth, minWidth},
          std::pair{&IScanCapabilities::GetMaxHeight, maxHeight},
          std::pair{&IScanCapabilities::GetMinHeight, minHeight}}) {
        DWORD units = 0;
        XV_RETURN_IF_FAILED((*m_pIScanCapabilities.*query)(units));
        *inches = units / m_dUnitsPerInch;
    }
    return S_OK;
}

HRESULT CRestScan2::IsAdfSupported(bool* supported)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    *supported = false;
    XV_RETURN_IF_FAILED(LazyGetScanCapabilitiesInterface());
    *supported = SUCCEEDED(m_pIScanCapabilities->SetInputSource(eInputSource_Adf));
    if (!*supported)
        XV_LOG_INFO(1, L"CRestScan2::IsADFSupported: NOT SUPPORTED");
    return S_OK;
}

HRESULT CRestScan2::GetMaxAdfPages(DWORD* pages)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    bool hasFeeder = false;
    XV_RETURN_IF_FAILED(IsAdfSupported(&hasFeeder));
    XV_RETURN_IF(hasFeeder, m_pIScanCapabilities->GetMaxAdfPages(*pages));
    *pages = 1;
    return S_OK;
}

HRESULT CRestScan2::IsAdfReady(bool* ready)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    *ready = false;
    bool hasFeeder = false;
    XV_RETURN_IF_FAILED(IsAdfSupported(&hasFeeder));
    XV_RETURN_IF(!hasFeeder, S_OK);

    IScanJob* job = nullptr;
    XV_RETURN_IF_FAILED(GetScanJob(&job));
    const ScopeExit release([this] { ReleaseScanJob(); });
    XV_RETURN(job->IsAdfReady(*ready));
}

DWORD CRestScan2::GetPageNumber()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    IScanJob* job = nullptr;
    if (FAILED(GetScanJob(&job)))
        return 0;
    const ScopeExit release([this] { ReleaseScanJob(); });
    return job->GetPageNumber();
}

} // namespace XVRestScan
