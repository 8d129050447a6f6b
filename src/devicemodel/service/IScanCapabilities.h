#pragma once

#include "devicemodel/scan/ScanTypes.h"
#include "utils/Disposable.h"

#include <string>
#include <vector>

namespace XVDeviceModel {

inline constexpr DWORD kScanCapabilitiesType = 2;

class ICapabilitiesBase : public virtual IDisposable {
public:
    virtual HRESULT GetCapabilitiesType(DWORD* type) = 0;
};

// What the device can scan, read from its capabilities document at each call. What the document does not say is
// E_SM_INFORMATIONNOTSUPPLIED. One caller at a time, for all capabilities objects of a service: they share the
// selected input source.
class IScanCapabilities : public ICapabilitiesBase {
public:
    // Fails for a source that the device does not describe, which stays selected all the same.
    virtual HRESULT SetInputSource(EInputSource source) = 0;

    virtual HRESULT GetModelName(std::wstring& name) = 0;
    virtual HRESULT GetDerivative(DWORD& derivative) = 0;

    // Of the selected input source. The two lists are appended to.
    virtual HRESULT GetMaxXRes(DWORD& resolution) = 0;
    virtual HRESULT GetMaxYRes(DWORD& resolution) = 0;
    virtual HRESULT GetMinXRes(DWORD& resolution) = 0;
    virtual HRESULT GetMinYRes(DWORD& resolution) = 0;
    virtual HRESULT GetMaxWidth(DWORD& width) = 0;
    virtual HRESULT GetMinWidth(DWORD& width) = 0;
    virtual HRESULT GetMaxHeight(DWORD& height) = 0;
    virtual HRESULT GetMinHeight(DWORD& height) = 0;
    virtual HRESULT GetResolutions(std::vector<ResolutionEntry>& resolutions) = 0;
    virtual HRESULT GetInputSourceOptions(std::vector<EInputSourceOption>& options) = 0;

    virtual HRESULT GetColorEntries(std::vector<ColorEntry>& entries) = 0;
    virtual HRESULT IsColorTypeSupported(EColorType colorType, bool& supported) = 0;
    virtual HRESULT IsJPEGSupported(EColorType colorType, bool& supported) = 0;

    // Of the feeder, whichever source is selected. Every failure of the last two is E_FAIL.
    virtual HRESULT GetMaxAdfPages(DWORD& pages) = 0;
    virtual HRESULT IsDuplexSupported(bool& supported) = 0;
    virtual HRESULT IsSinglePageSupported(bool& supported) = 0;
};

} // namespace XVDeviceModel
