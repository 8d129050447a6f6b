#include "devicemodel/common/ResourceTypes.h"

#include "winapi/CriticalSection.h"

#include <map>
#include <new>

namespace XVDeviceModel {

namespace {

struct ResourceTypeRow {
    const wchar_t* typeName;
    DWORD kind;
    const wchar_t* defaultUri = L"";
};

constexpr ResourceTypeRow kResourceTypeTable[] = {
#include "devicemodel/common/ResourceTypeTable.inc"
};

// Only the descriptors' paths change after construction.
class ResourceTypeRegistry {
public:
    ResourceTypeRegistry()
    {
        for (const ResourceTypeRow& row : kResourceTypeTable)
            RegisterResourceType(row.typeName, row.defaultUri, row.kind);
    }

    ResourceTypeDescriptor* Find(std::wstring_view typeName)
    {
        const auto match = m_descriptors.find(typeName);
        return match != m_descriptors.end() ? &match->second : nullptr;
    }

private:
    void RegisterResourceType(const wchar_t* typeName, const wchar_t* defaultUri, DWORD kind)
    {
        m_descriptors.try_emplace(typeName, typeName, defaultUri, kind);
    }

    std::map<std::wstring_view, ResourceTypeDescriptor> m_descriptors;
};

XVWinApi::CCriticalSection g_uriLock;
ResourceTypeRegistry g_registry;

} // namespace

ResourceTypeDescriptor::ResourceTypeDescriptor(const wchar_t* typeName, const wchar_t* defaultUri, DWORD volatileKind)
    : TypeName(typeName), VolatileKind(volatileKind), m_defaultUri(defaultUri)
{}

std::wstring ResourceTypeDescriptor::Uri() const
{
    const std::scoped_lock lock(g_uriLock);
    return m_ownedUri.value_or(m_defaultUri);
}

void ResourceTypeDescriptor::SetUri(std::wstring_view uri)
{
    std::wstring copy(uri);
    const std::scoped_lock lock(g_uriLock);
    m_ownedUri = std::move(copy);
}

const ResourceTypeDescriptor* FindResourceType(std::wstring_view typeName)
{
    return g_registry.Find(typeName);
}

std::wstring GetResourceTypeUri(std::wstring_view typeName)
{
    const ResourceTypeDescriptor* descriptor = FindResourceType(typeName);
    return descriptor ? descriptor->Uri() : std::wstring();
}

HRESULT SetResourceTypeUri(std::wstring_view typeName, std::wstring_view uri)
{
    try {
        if (ResourceTypeDescriptor* descriptor = g_registry.Find(typeName))
            descriptor->SetUri(uri);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace XVDeviceModel
