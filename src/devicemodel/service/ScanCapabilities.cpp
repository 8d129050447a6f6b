#include "devicemodel/service/ScanCapabilities.h"

#include "logging/Log.h"

#include <algorithm>

XV_LOG_SOURCE_FILE(ScanService);

namespace XVDeviceModel {

HRESULT CScanCapabilities::Initialize(XVDeviceManager::IDevice* deviceRecord, CScanDataAdaptor* adaptor)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!deviceRecord || !adaptor, E_INVALIDARG);
    device = deviceRecord;
    scanDataAdaptor = XVUtils::DisposablePtr<CScanDataAdaptor>(adaptor);
    XV_RETURN(S_OK);
}

HRESULT CScanCapabilities::GetCapabilitiesType(DWORD* type)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!type, E_INVALIDARG);
    *type = kScanCapabilitiesType;
    XV_RETURN(S_OK);
}

HRESULT CScanCapabilities::SetInputSource(EInputSource source)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->SetInputSource(source) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetModelName(std::wstring& name)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetModelName(name) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMaxXRes(DWORD& resolution)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMaxXRes(resolution) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMaxYRes(DWORD& resolution)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMaxYRes(resolution) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMinXRes(DWORD& resolution)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMinXRes(resolution) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMinYRes(DWORD& resolution)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMinYRes(resolution) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMaxWidth(DWORD& width)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMaxWidth(width) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMinWidth(DWORD& width)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMinWidth(width) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMaxHeight(DWORD& height)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMaxHeight(height) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMinHeight(DWORD& height)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMinHeight(height) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetResolutions(std::vector<ResolutionEntry>& resolutions)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetResolutions(resolutions) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetInputSourceOptions(std::vector<EInputSourceOption>& options)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetInputSourceOptions(options) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetColorEntries(std::vector<ColorEntry>& entries)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetColorEntries(entries) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetMaxAdfPages(DWORD& pages)
{
    XV_LOG_FUNCTION();
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->GetMaxAdfPages(pages) : E_UNEXPECTED);
}

HRESULT CScanCapabilities::GetDerivative(DWORD& derivative)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!scanDataAdaptor, E_UNEXPECTED);
    derivative = 0;
    XV_RETURN(S_OK);
}

HRESULT CScanCapabilities::IsColorTypeSupported(EColorType colorType, bool& supported)
{
    XV_LOG_FUNCTION();

    std::vector<ColorEntry> entries;
    XV_RETURN_IF_FAILED(GetColorEntries(entries));
    supported = std::ranges::find(entries, colorType, &ColorEntry::colorType) != entries.end();
    XV_RETURN(S_OK);
}

HRESULT CScanCapabilities::IsJPEGSupported(EColorType colorType, bool& supported)
{
    XV_LOG_FUNCTION();

    std::vector<ColorEntry> entries;
    XV_RETURN_IF_FAILED(GetColorEntries(entries));
    supported = std::ranges::any_of(entries, [&](const ColorEntry& entry) {
        return entry.colorType == colorType && std::ranges::find(entry.formats, eFormat_Jpeg) != entry.formats.end();
    });
    XV_RETURN(S_OK);
}

HRESULT CScanCapabilities::IsDuplexSupported(bool& supported)
{
    XV_LOG_FUNCTION();

    supported = false;
    XV_RETURN_IF(!scanDataAdaptor, E_UNEXPECTED);
    DWORD maxWidth = 0;
    DWORD maxHeight = 0;
    XV_RETURN(scanDataAdaptor->GetDuplexInfo(supported, maxWidth, maxHeight) == S_OK ? S_OK : E_FAIL);
}

HRESULT CScanCapabilities::IsSinglePageSupported(bool& supported)
{
    XV_LOG_FUNCTION();

    supported = false;
    XV_RETURN_IF(!scanDataAdaptor, E_UNEXPECTED);
    XV_RETURN(scanDataAdaptor->IsSinglePageSupported(supported) == S_OK ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
