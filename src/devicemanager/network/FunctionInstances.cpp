#include "devicemanager/network/FunctionInstances.h"

#include <span>

namespace XVDeviceManager {

using XVUtils::ci_wstring;
using XVWinApi::ComPtr;

namespace {

class CPropVariant : public PROPVARIANT {
public:
    CPropVariant() : PROPVARIANT{} {}
    CPropVariant(const CPropVariant&) = delete;
    CPropVariant& operator=(const CPropVariant&) = delete;
    ~CPropVariant() { ::PropVariantClear(this); }
};

template <typename T>
HRESULT Require(HRESULT hr, const ComPtr<T>& object)
{
    return SUCCEEDED(hr) && !object ? E_POINTER : hr;
}

} // namespace

HRESULT CreateFunctionDiscovery(DWORD context, ComPtr<IFunctionDiscovery>& discovery)
{
    return Require(XVWinApi::g_pComApi->CoCreateInstance(CLSID_FunctionDiscovery, nullptr, context,
                                                         __uuidof(IFunctionDiscovery), discovery.put_void()),
                   discovery);
}

HRESULT CFunctionInstance::QueryAssociation(ComPtr<IPNPXAssociation>& association) const
{
    if (!m_instance)
        return E_POINTER;
    return Require(m_instance->QueryService(SID_PNPXAssociation, __uuidof(IPNPXAssociation), association.put_void()),
                   association);
}

HRESULT CFunctionInstance::OpenPropertyStore()
{
    return Require(m_instance->OpenPropertyStore(STGM_READ, m_store.put()), m_store);
}

std::optional<ci_wstring> CFunctionInstance::GetText(const PROPERTYKEY& key) const
{
    CPropVariant value;
    if (FAILED(m_store->GetValue(key, &value)))
        return std::nullopt;
    return value.vt == VT_LPWSTR && value.pwszVal ? value.pwszVal : L"";
}

std::vector<std::wstring> CFunctionInstance::GetTexts(const PROPERTYKEY& key) const
{
    std::vector<std::wstring> texts;
    CPropVariant value;
    if (FAILED(m_store->GetValue(key, &value)) || value.vt != (VT_VECTOR | VT_LPWSTR))
        return texts;
    for (const wchar_t* text : std::span(value.calpwstr.pElems, value.calpwstr.cElems)) {
        if (text)
            texts.emplace_back(text);
    }
    return texts;
}

HRESULT CPnpInstances::Load(IFunctionDiscovery& discovery)
{
    const HRESULT hr =
        Require(discovery.GetInstanceCollection(FCTN_CATEGORY_PNP, nullptr, TRUE, m_collection.put()), m_collection);
    if (FAILED(hr) || FAILED(m_collection->GetCount(&m_count)))
        m_count = 0;
    return hr;
}

std::optional<CPnpInstances::Match> CPnpInstances::Find(const PROPERTYKEY& key, const ci_wstring& text,
                                                        const SkipHandler& onSkip) const
{
    for (DWORD index = 0; index < m_count; ++index) {
        const DWORD position = index + 1;
        ComPtr<IFunctionInstance> item;
        if (FAILED(Require(m_collection->Item(index, item.put()), item))) {
            onSkip(Skipped::NoItem, position);
            continue;
        }
        CFunctionInstance instance(item.get());
        if (FAILED(instance.OpenPropertyStore())) {
            onSkip(Skipped::NoStore, position);
            continue;
        }
        const std::optional<ci_wstring> value = instance.GetText(key);
        if (!text.empty() && value == text)
            return Match{std::move(instance), position};
        onSkip(value ? Skipped::Mismatch : Skipped::NoValue, position);
    }
    return std::nullopt;
}

} // namespace XVDeviceManager
