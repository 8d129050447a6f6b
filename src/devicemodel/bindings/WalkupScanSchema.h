/*
 * Gives typed views of the destinations, settings, capabilities and events of two generations of
 * walk-up scan. The generations have similar shapes but separate types, because their own elements
 * lie in kWus or kWus2 and an accessor finds a child only under its exact namespace. Scan settings
 * and the dictionary members come from shared namespaces, so scantype::CScanSettings serves both.
 */
#pragma once

#include "devicemodel/bindings/TypeBase.h"

#include <string_view>

namespace XVScanXml::dd {

// In an EnumerationTable the codes are 1 to 3. The last text begins in lower case, unlike the
// others.
inline constexpr std::wstring_view kPlexTexts[] = {L"Simplex", L"Duplex", L"manualDuplex"};

// Exposes the number alone; no accessor gives the unit, so a caller reading ValueFloat with
// GetDouble() must know it or look through GetNode().
struct CValueWithUnit : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ValueFloat() const { return Member(XVXml::kDd, L"ValueFloat"); }
};

} // namespace XVScanXml::dd

namespace XVScanXml::scantype {

// Not the CScanSettings of the scan namespace: that one's members are in kScan, while this element
// is looked up in kScanType and its child in kDd.
struct CScanSettings : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ScanPlexMode() const { return Member(XVXml::kDd, L"ScanPlexMode"); }
};

} // namespace XVScanXml::scantype

// The first generation of walk-up scan.
namespace XVScanXml::wus {

// The second generation has the same texts.
inline constexpr std::wstring_view kLinkTypeTexts[] = {L"USB", L"Network"};

struct CWalkupScanSettings : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ScanSettings() const { return Member<scantype::CScanSettings>(XVXml::kScanType, L"ScanSettings"); }
    auto Shortcut() const { return Member(XVXml::kWus, L"Shortcut"); }
};

struct CWalkupScanDestination : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ResourceURI() const { return Member(XVXml::kDd, L"ResourceURI"); }
    auto Name() const { return Member(XVXml::kDd, L"Name"); }
    // Hostname is in kDd3, though ResourceURI and Name are in kDd.
    auto Hostname() const { return Member(XVXml::kDd3, L"Hostname"); }
    auto LinkType() const { return Member(XVXml::kWus, L"LinkType"); }
    auto WalkupScanSettings() const { return Member<CWalkupScanSettings>(XVXml::kWus, L"WalkupScanSettings"); }
};

struct CWalkupScanDestinations : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto MaxNetworkDestinations() const { return Member(XVXml::kWus, L"MaxNetworkDestinations"); }
    auto WalkupScanDestination() const { return Member<CWalkupScanDestination>(XVXml::kWus, L"WalkupScanDestination"); }
};

} // namespace XVScanXml::wus

// The second generation.
namespace XVScanXml::wus2 {

inline constexpr std::wstring_view kWalkupScanToCompEventTypeTexts[] = {L"HostSelected", L"ScanRequested",
                                                                        L"ScanNewPageRequested", L"ScanPagesComplete"};

struct CWalkupScanToCompCaps : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto MaxNetworkDestinations() const { return Member(XVXml::kWus2, L"MaxNetworkDestinations"); }
    auto SupportsMultiItemScanFromPlaten() const { return Member(XVXml::kWus2, L"SupportsMultiItemScanFromPlaten"); }
    // One level deeper than the other members: the number is in
    // UserActionTimeout().First().ValueFloat().
    auto UserActionTimeout() const { return Member<dd::CValueWithUnit>(XVXml::kWus2, L"UserActionTimeout"); }
};

struct CWalkupScanToCompSettings : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ScanSettings() const { return Member<scantype::CScanSettings>(XVXml::kScanType, L"ScanSettings"); }
    auto Shortcut() const { return Member(XVXml::kWus2, L"Shortcut"); }
};

// Differs from CWalkupScanDestination in the namespace of LinkType and in the settings element;
// wus::kLinkTypeTexts fits both.
struct CWalkupScanToCompDestination : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ResourceURI() const { return Member(XVXml::kDd, L"ResourceURI"); }
    auto Name() const { return Member(XVXml::kDd, L"Name"); }
    auto Hostname() const { return Member(XVXml::kDd3, L"Hostname"); }
    auto LinkType() const { return Member(XVXml::kWus2, L"LinkType"); }
    auto WalkupScanToCompSettings() const
    {
        return Member<CWalkupScanToCompSettings>(XVXml::kWus2, L"WalkupScanToCompSettings");
    }
};

// Has no MaxNetworkDestinations, which this generation puts in CWalkupScanToCompCaps.
struct CWalkupScanToCompDestinations : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto WalkupScanToCompDestination() const
    {
        return Member<CWalkupScanToCompDestination>(XVXml::kWus2, L"WalkupScanToCompDestination");
    }
};

struct CWalkupScanToCompEvent : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto WalkupScanToCompEventType() const { return Member(XVXml::kWus2, L"WalkupScanToCompEventType"); }
};

} // namespace XVScanXml::wus2
