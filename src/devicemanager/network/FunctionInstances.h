#pragma once

#include "devicemanager/network/FunctionDiscoveryApi.h"
#include "utils/CiString.h"
#include "winapi/Com.h"

#include <functional>
#include <optional>
#include <vector>

namespace XVDeviceManager {

HRESULT CreateFunctionDiscovery(DWORD context, XVWinApi::ComPtr<IFunctionDiscovery>& discovery);

// A function instance with its properties. Calls that succeed without giving an interface count as failures.
class CFunctionInstance {
public:
    explicit CFunctionInstance(IFunctionInstance* instance) : m_instance(instance) {}

    HRESULT QueryAssociation(XVWinApi::ComPtr<IPNPXAssociation>& association) const;

    // Must succeed before a property is read.
    HRESULT OpenPropertyStore();

    // Nothing when the read fails. A property that is absent or of another type reads as empty.
    std::optional<XVUtils::ci_wstring> GetText(const PROPERTYKEY& key) const;
    std::vector<std::wstring> GetTexts(const PROPERTYKEY& key) const;

private:
    XVWinApi::ComPtr<IFunctionInstance> m_instance;
    XVWinApi::ComPtr<IPropertyStore> m_store;
};

// The function instances of the computer's Plug and Play devices.
class CPnpInstances {
public:
    enum class Skipped { NoItem, NoStore, NoValue, Mismatch };

    // Positions count from 1.
    using SkipHandler = std::function<void(Skipped reason, DWORD position)>;
    struct Match {
        CFunctionInstance instance;
        DWORD position;
    };

    HRESULT Load(IFunctionDiscovery& discovery);
    DWORD GetCount() const { return m_count; }

    // The first instance with that text under the key. An empty text, which most instances have, matches none.
    std::optional<Match> Find(const PROPERTYKEY& key, const XVUtils::ci_wstring& text, const SkipHandler& onSkip) const;

private:
    XVWinApi::ComPtr<IFunctionInstanceCollection> m_collection;
    DWORD m_count = 0;
};

} // namespace XVDeviceManager
