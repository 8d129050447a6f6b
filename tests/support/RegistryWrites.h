#pragma once

#include "tests/support/ScopedApi.h"
#include "winapi/RegistryApi.h"
#include "winapi/SetupApi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace TestSupport {

// A value as it went through a wrapper: the bytes and the size that Windows was given.
struct WrittenValue {
    std::wstring name; // The value's name, or the number of a device property.
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Empty when a text carries its terminating null in its size, and nothing beyond: one null for REG_SZ and
// REG_EXPAND_SZ, and after the last text of a REG_MULTI_SZ a second one. Otherwise what is wrong. Other types pass.
inline std::string TerminationFault(const WrittenValue& value)
{
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ && value.type != REG_MULTI_SZ)
        return {};
    if (value.bytes.size() % sizeof(wchar_t) != 0)
        return "an odd number of bytes";
    std::wstring text(value.bytes.size() / sizeof(wchar_t), L'\0');
    std::copy(value.bytes.begin(), value.bytes.end(), reinterpret_cast<BYTE*>(text.data()));
    const std::wstring_view end =
        value.type == REG_MULTI_SZ ? std::wstring_view(L"\0\0", 2) : std::wstring_view(L"\0", 1);
    if (!text.ends_with(end))
        return "no terminating null within its size";
    const std::wstring_view texts = std::wstring_view(text).substr(0, text.size() - end.size());
    const bool innerNull = value.type == REG_MULTI_SZ
                               ? texts.find(std::wstring_view(L"\0\0", 2)) != texts.npos || texts.starts_with(L'\0')
                               : texts.find(L'\0') != texts.npos;
    return innerNull ? "a null before its end" : "";
}

// In place of the registry wrapper while it lives, it keeps each value that is written and passes it on.
class CRegistryWrites : public XVWinApi::CRegistryApi {
public:
    LSTATUS SetValue(HKEY key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) override
    {
        values.push_back({name ? name : L"", type, std::vector<BYTE>(data, data + size)});
        return CRegistryApi::SetValue(key, name, type, data, size);
    }

    std::vector<WrittenValue> values;

private:
    CScopedApi<XVWinApi::IRegistryApi> m_scope{XVWinApi::g_pRegistryApi, *this};
};

// The same for the device properties that go through SetupAPI's wrapper.
class CPropertyWrites : public XVWinApi::CSetupApi {
public:
    CONFIGRET SetDevNodeRegistryProperty(DEVINST node, ULONG property, PCVOID buffer, ULONG size, ULONG flags) override
    {
        const auto* bytes = static_cast<const BYTE*>(buffer);
        values.push_back({std::to_wstring(property), TypeOf(property), std::vector<BYTE>(bytes, bytes + size)});
        return CSetupApi::SetDevNodeRegistryProperty(node, property, buffer, size, flags);
    }

    std::vector<WrittenValue> values;

private:
    static DWORD TypeOf(ULONG property)
    {
        switch (property) {
        case CM_DRP_HARDWAREID:
        case CM_DRP_COMPATIBLEIDS:
        case CM_DRP_UPPERFILTERS:
        case CM_DRP_LOWERFILTERS:
            return REG_MULTI_SZ;
        case CM_DRP_FRIENDLYNAME:
        case CM_DRP_DEVICEDESC:
        case CM_DRP_LOCATION_INFORMATION:
            return REG_SZ;
        default:
            return REG_NONE;
        }
    }

    CScopedApi<XVWinApi::ISetupApi> m_scope{XVWinApi::g_pSetupApi, *this};
};

} // namespace TestSupport
