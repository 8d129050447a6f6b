#pragma once

#include "devicemanager/IDevice.h"
#include "devicemodel/scan/ScanDataAdaptor.h"
#include "devicemodel/service/IScanCapabilities.h"

namespace XVDeviceModel {

class CScanCapabilities final : public XVUtils::TDisposable<IScanCapabilities> {
public:
    // Keeps a reference on the adaptor, and none on the device record.
    HRESULT Initialize(XVDeviceManager::IDevice* deviceRecord, CScanDataAdaptor* adaptor);

    HRESULT GetCapabilitiesType(DWORD* type) override;
    HRESULT SetInputSource(EInputSource source) override;
    HRESULT GetModelName(std::wstring& name) override;
    HRESULT GetDerivative(DWORD& derivative) override;
    HRESULT GetMaxXRes(DWORD& resolution) override;
    HRESULT GetMaxYRes(DWORD& resolution) override;
    HRESULT GetMinXRes(DWORD& resolution) override;
    HRESULT GetMinYRes(DWORD& resolution) override;
    HRESULT GetMaxWidth(DWORD& width) override;
    HRESULT GetMinWidth(DWORD& width) override;
    HRESULT GetMaxHeight(DWORD& height) override;
    HRESULT GetMinHeight(DWORD& height) override;
    HRESULT GetResolutions(std::vector<ResolutionEntry>& resolutions) override;
    HRESULT GetInputSourceOptions(std::vector<EInputSourceOption>& options) override;
    HRESULT GetColorEntries(std::vector<ColorEntry>& entries) override;
    HRESULT IsColorTypeSupported(EColorType colorType, bool& supported) override;
    HRESULT IsJPEGSupported(EColorType colorType, bool& supported) override;
    HRESULT GetMaxAdfPages(DWORD& pages) override;
    HRESULT IsDuplexSupported(bool& supported) override;
    HRESULT IsSinglePageSupported(bool& supported) override;

private:
    XVDeviceManager::IDevice* device = nullptr;
    XVUtils::DisposablePtr<CScanDataAdaptor> scanDataAdaptor;
};

} // namespace XVDeviceModel
