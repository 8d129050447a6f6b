/*
 * Defines the URI and prefix of each schema namespace as constants; the included header's extern
 * declarations give these constexpr objects external linkage.
 */
#include "devicemodel/bindings/Namespaces.h"

// Adjacent literals join at compile time and take the L prefix, so the host must be a string
// literal too.
#define XV_SCHEMA_URI(path) L"http://" XV_SCHEMA_HOST "/schemas/imaging/con/" path

namespace XVXml {

constexpr NamespaceRecord kScan{XV_SCHEMA_URI("vtq/scan/2008/08/19"), L"scan"};
constexpr NamespaceRecord kScanType{XV_SCHEMA_URI("kosm/scantype/2008/03/17"), L"scantype"};
constexpr NamespaceRecord kWus{XV_SCHEMA_URI("vtq/walkupscan/2009/09/21"), L"wus"};
constexpr NamespaceRecord kWus2{XV_SCHEMA_URI("kosm/walkupscan/2010/09/28"), L"wus2"};
// The final slash counts, since URIs are compared exactly.
constexpr NamespaceRecord kDd{XV_SCHEMA_URI("dictionaries/1.0/"), L"dd"};
constexpr NamespaceRecord kDd3{XV_SCHEMA_URI("dictionaries/2009/04/06"), L"dd3"};
constexpr NamespaceRecord kKosm{XV_SCHEMA_URI("kosm/2007/09/21"), L"kosm"};
constexpr NamespaceRecord kEv{XV_SCHEMA_URI("kosm/events/2007/09/16"), L"ev"};
constexpr NamespaceRecord kJobs{XV_SCHEMA_URI("kosm/jobs/2009/04/30"), L"jobs"};
constexpr NamespaceRecord kMan{XV_SCHEMA_URI("kosm/manifest/2009/03/24"), L"man"};

} // namespace XVXml
