#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/scan/WalkupScanTypes.h"

#include <optional>
#include <string>

namespace XVDeviceModel {

// The two generations of the walk-up schema.
inline constexpr DWORD kWalkupGenerationUnknown = 0;
inline constexpr DWORD kWalkupGenerationFirst = 1;
inline constexpr DWORD kWalkupGenerationSecond = 2;

// Reads and builds the walk-up documents of whichever generation the device speaks. Made for one operation.
class CWalkupScanDataAdaptorHelper {
public:
    // Asks the device when the generation is unknown.
    CWalkupScanDataAdaptorHelper(IXmlDocumentCache* cache, DWORD generation);

    DWORD GetSchemaGeneration() const { return m_generation; }

    // Also the probe: only the second generation has this document, so any failure to get it means the first.
    HRESULT GetWalkupScanCaps(WalkupScanCaps* caps, XVUtils::IProgress* progress);

    // An EWalkupScanEventType, which is Event_Unknown when it cannot be read.
    DWORD GetScanEventType() const;

    // Where a new destination is posted, and the document to post, with one reference for the caller.
    std::wstring GetDestinationUrl() const;
    HRESULT GetWalkupScanDestinationPayload(IXmlDocumentFactory* factory, const WalkupScanClientInfo& destination,
                                            IXmlDocument** document) const;

    HRESULT GetWalkupScanClients(WalkupScanClients* clients, XVUtils::IProgress* progress);
    HRESULT GetWalkupScanClientInfo(const std::wstring& uri, WalkupScanClientInfo* client,
                                    XVUtils::IProgress* progress) const;

private:
    using Destinations = XVScanXml::wus::CWalkupScanDestinations;
    using Destination = XVScanXml::wus::CWalkupScanDestination;
    using ToCompDestinations = XVScanXml::wus2::CWalkupScanToCompDestinations;
    using ToCompDestination = XVScanXml::wus2::CWalkupScanToCompDestination;

    // All of these pass on the bindings' exceptions.
    HRESULT ReadCaps(WalkupScanCaps& caps, XVUtils::IProgress* progress);
    HRESULT ReadFirstGenerationClients(WalkupScanClients& clients, XVUtils::IProgress* progress) const;
    HRESULT ReadSecondGenerationClients(WalkupScanClients& clients, XVUtils::IProgress* progress);
    HRESULT GetWalkupScanDestinations(const std::wstring& uri, Destinations& root, XVUtils::IProgress* progress) const;
    HRESULT GetWalkupScanToCompDestinations(ToCompDestinations& root, XVUtils::IProgress* progress) const;
    HRESULT GetWalkupScanToCompDestinationInfo(const std::wstring& uri, ToCompDestination& root,
                                               XVUtils::IProgress* progress) const;
    WalkupScanClientInfo FillWalkupScanClientInfo(const Destination& element) const;
    WalkupScanClientInfo FillWalkupScanToCompClientInfo(const ToCompDestination& element) const;

    HRESULT Fetch(const wchar_t* type, const std::wstring& uri, IXmlDocument** document,
                  XVUtils::IProgress* progress) const;
    template <class Element, class Settings>
    WalkupScanClientInfo FillClientInfo(const wchar_t* caller, const Element& element, const Settings& settings) const;
    template <class Element>
    HRESULT WriteDestination(const XVXml::TMember<Element>& root, const WalkupScanClientInfo& destination) const;
    HRESULT CheckGeneration() const;

    XVUtils::DisposablePtr<IXmlDocumentCache> m_pIXmlDocumentCache;
    const XVXml::EnumerationTable m_mapperWalkupScanToCompEventType{XVScanXml::wus2::kWalkupScanToCompEventTypeTexts,
                                                                    Event_ScanPagesComplete};
    const XVXml::EnumerationTable m_mapperLinkType{XVScanXml::wus::kLinkTypeTexts, eLinkType_Network};
    const XVXml::EnumerationTable m_mapperPlex{XVScanXml::dd::kPlexTexts, ePlex_ManualDuplex};
    std::optional<WalkupScanCaps> m_caps;
    DWORD m_generation;
};

} // namespace XVDeviceModel
