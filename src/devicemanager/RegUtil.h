#pragma once

#include "devicemanager/Results.h"
#include "utils/CiString.h"

#include <vector>

namespace XVDeviceManager {

// Reads values below HKEY_LOCAL_MACHINE; a null path names that key itself. A key that cannot be opened gives
// E_DM_INVALIDARG, a value that cannot be read E_DM_VALUENOTFOUND, E_DM_WRONGDATATYPE, E_DM_ACCESSDENIED or E_DM_FAIL.
// The output is then left alone.
class CRegUtil {
public:
    static HRESULT GetValue(const wchar_t* keyPath, const wchar_t* name, XVUtils::ci_wstring& text);
    static HRESULT GetValue(const wchar_t* keyPath, const wchar_t* name, DWORD& number);

    // Reads a printer port's "IPV6AddressEx".
    static HRESULT GetValue(const wchar_t* keyPath, std::vector<XVUtils::ci_wstring>& addresses);
};

} // namespace XVDeviceManager
