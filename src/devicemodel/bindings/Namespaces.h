#pragma once

namespace XVXml {

struct NamespaceRecord {
    const wchar_t* uri;
    const wchar_t* prefix; // Only for elements written here: reading goes by URI.
};

// The device's schemas. The host in their URIs is the build setting XV_SCHEMA_HOST.
extern const NamespaceRecord kScan;
extern const NamespaceRecord kScanType;
extern const NamespaceRecord kWus;
extern const NamespaceRecord kWus2;
extern const NamespaceRecord kDd;
extern const NamespaceRecord kDd3;
extern const NamespaceRecord kKosm;
extern const NamespaceRecord kEv;
extern const NamespaceRecord kJobs;
extern const NamespaceRecord kMan;

} // namespace XVXml
