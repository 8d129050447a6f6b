#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace XVDeviceModel {

// The names of the resource types that scanning uses.
namespace ResourceType {

inline constexpr wchar_t kDiscoveryTree[] = L"kosm:qzKosmDiscoveryTree";
inline constexpr wchar_t kEventTable[] = L"kosm:qzKosmEventTable";
inline constexpr wchar_t kScanJobManifest[] = L"kosm:qzKosmScanJobIfc";
inline constexpr wchar_t kJob[] = L"job:Job";
inline constexpr wchar_t kScanCaps[] = L"scan:ScanCaps";
inline constexpr wchar_t kScanSettings[] = L"scan:ScanSettings";
inline constexpr wchar_t kBufferInfo[] = L"scan:BufferInfo";
inline constexpr wchar_t kScanStatus[] = L"scan:ScanStatus";
inline constexpr wchar_t kWalkupScanDestinations[] = L"wus:WalkupScanDestinations";
inline constexpr wchar_t kWalkupScanDestination[] = L"wus:WalkupScanDestination";
inline constexpr wchar_t kWalkupScanToCompCaps[] = L"wus:WalkupScanToCompCaps";
inline constexpr wchar_t kWalkupScanToCompDestinations[] = L"wus:WalkupScanToCompDestinations";
inline constexpr wchar_t kWalkupScanToCompDestination[] = L"wus:WalkupScanToCompDestination";
inline constexpr wchar_t kWalkupScanToCompEvent[] = L"wus:WalkupScanToCompEvent";

} // namespace ResourceType

// The kinds of resource.
inline constexpr DWORD kVolatileResource = 0;  // fetched from the device on every request
inline constexpr DWORD kCacheableResource = 2; // may be served from disk

// One kind of document that a device may serve. Descriptors belong to the process-wide registry, which is filled
// during static initialisation and must not be used before that is over. Any thread may call.
class ResourceTypeDescriptor {
public:
    ResourceTypeDescriptor(const wchar_t* typeName, const wchar_t* defaultUri, DWORD volatileKind);

    // The default path, possibly empty, until a discovery tree of any device has replaced it.
    std::wstring Uri() const;
    void SetUri(std::wstring_view uri);

    const wchar_t* const TypeName;
    const DWORD VolatileKind;

private:
    const wchar_t* const m_defaultUri;
    std::optional<std::wstring> m_ownedUri;
};

// Null for a name that is not exactly that of a registered type.
const ResourceTypeDescriptor* FindResourceType(std::wstring_view typeName);

// The type's current path; empty for an unknown type.
std::wstring GetResourceTypeUri(std::wstring_view typeName);

// An unknown type is no error and changes nothing.
HRESULT SetResourceTypeUri(std::wstring_view typeName, std::wstring_view uri);

} // namespace XVDeviceModel
