#pragma once

#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/scan/ScanTypes.h"

#include <string>
#include <vector>

namespace XVDeviceModel {

// Answers one question from the device's capabilities document. What the document leaves out, a source that it does
// not describe included, is E_SM_INFORMATIONNOTSUPPLIED.
class CScanDataAdaptorScanCapsHelper {
public:
    explicit CScanDataAdaptorScanCapsHelper(XVUtils::DisposablePtr<IXmlDocumentCache> cache);
    virtual ~CScanDataAdaptorScanCapsHelper() = default;

    HRESULT GetModelName(std::wstring& name) const;
    HRESULT GetMaxXRes(EInputSource source, DWORD& resolution) const;
    HRESULT GetMaxYRes(EInputSource source, DWORD& resolution) const;
    HRESULT GetMinXRes(EInputSource source, DWORD& resolution) const;
    HRESULT GetMinYRes(EInputSource source, DWORD& resolution) const;
    HRESULT GetMaxWidth(EInputSource source, DWORD& width) const;
    HRESULT GetMinWidth(EInputSource source, DWORD& width) const;
    HRESULT GetMaxHeight(EInputSource source, DWORD& height) const;
    HRESULT GetMinHeight(EInputSource source, DWORD& height) const;
    HRESULT GetMaxAdfPages(DWORD& pages) const;

    // These two append to the list; GetColorEntries replaces it.
    HRESULT GetResolutions(EInputSource source, std::vector<ResolutionEntry>& resolutions) const;
    HRESULT GetInputSourceOptions(EInputSource source, std::vector<EInputSourceOption>& options) const;
    HRESULT GetColorEntries(std::vector<ColorEntry>& entries) const;

    // The sizes are written only for a feeder that scans both sides.
    HRESULT GetDuplexInfo(bool& supported, DWORD& maxWidth, DWORD& maxHeight) const;
    HRESULT IsSinglePageSupported(bool& supported) const;

private:
    template <class Reader>
    HRESULT Read(const wchar_t* unavailableMessage, Reader reader) const;
    template <class Accessor>
    HRESULT ReadLimit(const wchar_t* unavailableMessage, EInputSource source, Accessor limit, DWORD& value) const;

    XVUtils::DisposablePtr<IXmlDocumentCache> m_cache;
};

} // namespace XVDeviceModel
