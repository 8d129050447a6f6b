#pragma once

#include "devicemodel/bindings/DocumentBase.h"
#include "devicemodel/bindings/EnumerationTable.h"
#include "devicemodel/bindings/ScanSchema.h"
#include "devicemodel/bindings/WalkupScanSchema.h"

namespace XVScanXml {

using XVXml::TypeBase;

// A scan or walk-up scan document.
struct CXVScanXml : XVXml::TDocument<CXVScanXml> {
    using TDocument::TDocument;
    auto ScanCaps() const { return Member<scan::CScanCaps>(XVXml::kScan, L"ScanCaps"); }
    auto ScanSettings() const { return Member<scan::CScanSettings>(XVXml::kScan, L"ScanSettings"); }
    auto BufferInfo() const { return Member<scan::CBufferInfo>(XVXml::kScan, L"BufferInfo"); }
    auto ScanStatus() const { return Member<scan::CScanStatusType>(XVXml::kScan, L"ScanStatus"); }
    auto WalkupScanDestinations() const
    {
        return Member<wus::CWalkupScanDestinations>(XVXml::kWus, L"WalkupScanDestinations");
    }
    auto WalkupScanDestination() const
    {
        return Member<wus::CWalkupScanDestination>(XVXml::kWus, L"WalkupScanDestination");
    }
    auto WalkupScanToCompCaps() const
    {
        return Member<wus2::CWalkupScanToCompCaps>(XVXml::kWus2, L"WalkupScanToCompCaps");
    }
    auto WalkupScanToCompDestinations() const
    {
        return Member<wus2::CWalkupScanToCompDestinations>(XVXml::kWus2, L"WalkupScanToCompDestinations");
    }
    auto WalkupScanToCompDestination() const
    {
        return Member<wus2::CWalkupScanToCompDestination>(XVXml::kWus2, L"WalkupScanToCompDestination");
    }
    auto WalkupScanToCompEvent() const
    {
        return Member<wus2::CWalkupScanToCompEvent>(XVXml::kWus2, L"WalkupScanToCompEvent");
    }
};

} // namespace XVScanXml
