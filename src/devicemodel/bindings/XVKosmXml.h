#pragma once

#include "devicemodel/bindings/DocumentBase.h"
#include "devicemodel/bindings/EnumerationTable.h"
#include "devicemodel/bindings/KosmSchema.h"

namespace XVKosmXml {

using XVXml::TypeBase;

// A document of the schemas that all of the device's services share.
struct CXVKosmXml : XVXml::TDocument<CXVKosmXml> {
    using TDocument::TDocument;
    auto DiscoveryTree() const { return Member<kosm::CDiscoveryTree>(XVXml::kKosm, L"DiscoveryTree"); }
    auto Manifest() const { return Member<man::CManifest>(XVXml::kMan, L"Manifest"); }
    auto EventTable() const { return Member<ev::CEventTable>(XVXml::kEv, L"EventTable"); }
    auto Job() const { return Member<jobs::CJob>(XVXml::kJobs, L"Job"); }
    auto JobList() const { return Member<jobs::CJobList>(XVXml::kJobs, L"JobList"); }
};

} // namespace XVKosmXml
