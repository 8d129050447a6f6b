#include "devicemanager/RegUtil.h"

#include "devicemanager/Exceptions.h"
#include "devicemanager/TextBuffer.h"
#include "winapi/Handles.h"
#include "winapi/RegistryApi.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVWinApi::g_pRegistryApi;

namespace XVDeviceManager {

namespace {

constexpr wchar_t kIPv6AddressesValue[] = L"IPV6AddressEx";

// One value, of the type that the caller expects.
class CValueReader {
public:
    CValueReader(const wchar_t* name, DWORD type) : m_name(name), m_type(type) {}

    HRESULT Open(const wchar_t* keyPath)
    {
        if (keyPath && g_pRegistryApi->OpenKey(HKEY_LOCAL_MACHINE, keyPath, KEY_READ, m_key.put()) != ERROR_SUCCESS)
            return E_DM_INVALIDARG;
        return S_OK;
    }

    HRESULT Query(BYTE* data, DWORD& size) const
    {
        DWORD type = REG_NONE;
        switch (g_pRegistryApi->QueryValue(m_key ? m_key.get() : HKEY_LOCAL_MACHINE, m_name, &type, data, &size)) {
        case ERROR_SUCCESS:
            return type == m_type ? S_OK : E_DM_WRONGDATATYPE;
        case ERROR_INVALID_HANDLE:
            return E_DM_INVALIDARG;
        case ERROR_ACCESS_DENIED:
            return E_DM_ACCESSDENIED;
        case ERROR_FILE_NOT_FOUND:
            return E_DM_VALUENOTFOUND;
        default:
            return E_DM_FAIL;
        }
    }

private:
    const wchar_t* const m_name;
    const DWORD m_type;
    XVWinApi::UniqueRegKey m_key;
};

HRESULT ReadTextData(const wchar_t* keyPath, const wchar_t* name, DWORD type, CTextBuffer& buffer)
{
    CValueReader value(name, type);
    XV_RETURN_IF_FAILED(value.Open(keyPath));
    DWORD size = 0;
    XV_RETURN_IF_FAILED(value.Query(nullptr, size));

    buffer = CTextBuffer(size);
    return size == 0 || SUCCEEDED(value.Query(buffer.Data(), buffer.Size())) ? S_OK : E_DM_FAIL;
}

} // namespace

HRESULT CRegUtil::GetValue(const wchar_t* keyPath, const wchar_t* name, ci_wstring& text)
{
    XV_LOG_FUNCTION();
    try {
        CTextBuffer buffer(0);
        XV_RETURN_IF_FAILED(ReadTextData(keyPath, name, REG_SZ, buffer));
        text = buffer.WholeText();
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CRegUtil::GetValue(const wchar_t* keyPath, const wchar_t* name, DWORD& number)
{
    XV_LOG_FUNCTION();
    CValueReader value(name, REG_DWORD);
    XV_RETURN_IF_FAILED(value.Open(keyPath));

    DWORD data = 0;
    DWORD size = sizeof(data);
    XV_RETURN_IF_FAILED(value.Query(reinterpret_cast<BYTE*>(&data), size));
    number = data;
    return S_OK;
}

HRESULT CRegUtil::GetValue(const wchar_t* keyPath, std::vector<ci_wstring>& addresses)
{
    XV_LOG_FUNCTION();
    try {
        CTextBuffer buffer(0);
        XV_RETURN_IF_FAILED(ReadTextData(keyPath, kIPv6AddressesValue, REG_MULTI_SZ, buffer));
        addresses.clear();
        addresses = buffer.Texts();
        // The first text counts even when it is empty.
        if (addresses.empty() && buffer.Size() > 0)
            addresses.emplace_back();
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

} // namespace XVDeviceManager
