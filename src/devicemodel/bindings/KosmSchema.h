/*
 * Describes the discovery tree, manifest, event table and job list as typed views over XML nodes,
 * next to the texts for their enumerated elements. An accessor looks nothing up: it returns a
 * TMember that pairs the view's node with a namespace and a name, and the search runs when Exists,
 * First, Find, All or Append is called. The namespace counts as much as the name, because a child
 * with the right name under another URI is not found.
 */
#pragma once

#include "devicemodel/bindings/TypeBase.h"

#include <string_view>

namespace XVKosmXml::dd {

// EnumerationTable takes a text's position plus one as its code, so JobEvent is 4 and StatusEvent
// 11; inserting a text shifts the codes after it.
inline constexpr std::wstring_view kUnqualifiedCategoryTexts[] = {
    L"AlertTableChanged", L"ConsumableEvent",   L"DeviceCapabilitiesChanged",
    L"JobEvent",          L"PoweringDownEvent", L"PowerUpEvent",
    L"ScanEvent",         L"CopyEvent",         L"FaxEvent",
    L"FileSystemEvent",   L"StatusEvent"};

} // namespace XVKosmXml::dd

namespace XVKosmXml::kosm {

struct CSupportedTree : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ResourceURI() const { return Member(XVXml::kDd, L"ResourceURI"); }
    auto ResourceType() const { return Member(XVXml::kDd, L"ResourceType"); }
    auto Revision() const { return Member(XVXml::kDd, L"Revision"); }
};

// ManifestURI is looked up in kKosm but the other two in kDd; with the wrong namespace Exists() is
// merely false.
struct CSupportedIfc : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ManifestURI() const { return Member(XVXml::kKosm, L"ManifestURI"); }
    auto ResourceType() const { return Member(XVXml::kDd, L"ResourceType"); }
    auto Revision() const { return Member(XVXml::kDd, L"Revision"); }
};

struct CDiscoveryTree : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto SupportedTree() const { return Member<CSupportedTree>(XVXml::kKosm, L"SupportedTree"); }
    auto SupportedIfc() const { return Member<CSupportedIfc>(XVXml::kKosm, L"SupportedIfc"); }
};

} // namespace XVKosmXml::kosm

namespace XVKosmXml::man {

// Declares no members, so its content is reached through GetNode().
struct CManifest : XVXml::TypeBase {
    using TypeBase::TypeBase;
};

} // namespace XVKosmXml::man

namespace XVKosmXml::ev {

struct CPayload : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto ResourceURI() const { return Member(XVXml::kDd, L"ResourceURI"); }
    auto ResourceType() const { return Member(XVXml::kDd, L"ResourceType"); }
};

struct CEvent : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto UnqualifiedEventCategory() const { return Member(XVXml::kDd, L"UnqualifiedEventCategory"); }
    auto AgingStamp() const { return Member(XVXml::kDd, L"AgingStamp"); }
    auto Payload() const { return Member<CPayload>(XVXml::kEv, L"Payload"); }
};

struct CEventTable : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto Event() const { return Member<CEvent>(XVXml::kEv, L"Event"); }
};

} // namespace XVKosmXml::ev

namespace XVKosmXml::jobs {

inline constexpr std::wstring_view kJobStateTexts[] = {L"Processing", L"ProcessingError", L"Blocked",
                                                       L"Suspended",  L"Canceled",        L"Completed"};
inline constexpr std::wstring_view kJobCategoryTexts[] = {
    L"Print", L"Scan", L"ScanPreview", L"Copy", L"CopyPreview", L"FaxUpload", L"FwUpgrade", L"FaxPCSend", L"FaxTest"};

// A job's children in other namespaces, such as a scan job, have no accessor here and are reached
// through GetNode().
struct CJob : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto JobUrl() const { return Member(XVXml::kJobs, L"JobUrl"); }
    auto JobCategory() const { return Member(XVXml::kJobs, L"JobCategory"); }
    auto JobState() const { return Member(XVXml::kJobs, L"JobState"); }
    auto JobStateUpdate() const { return Member(XVXml::kJobs, L"JobStateUpdate"); }
};

struct CJobList : XVXml::TypeBase {
    using TypeBase::TypeBase;
    auto Job() const { return Member<CJob>(XVXml::kJobs, L"Job"); }
};

} // namespace XVKosmXml::jobs
