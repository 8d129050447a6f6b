#pragma once

#include "utils/CommonErrors.h"

#include <windows.h>

namespace XVDeviceManager {

// Beside these, a cancellation through a progress object is reported as Error_Cancelled throughout the library.
inline constexpr HRESULT E_DM_FAIL = static_cast<HRESULT>(0x83E8FAFF);
inline constexpr HRESULT E_DM_OUTOFMEMORY = static_cast<HRESULT>(0x83E8FAFE);
inline constexpr HRESULT E_DM_DEVICENOTFOUND = static_cast<HRESULT>(0x83E8FAFD);
inline constexpr HRESULT E_DM_ALREADYINSTALLED = static_cast<HRESULT>(0x83E8FAFC);
inline constexpr HRESULT E_DM_DEVICENOTAVAILABLE = static_cast<HRESULT>(0x83E8FAFB);
inline constexpr HRESULT E_DM_ACCESSDENIED = static_cast<HRESULT>(0x83E8FAFA);
inline constexpr HRESULT E_DM_NOINTERFACE = static_cast<HRESULT>(0x83E8FAF9);
inline constexpr HRESULT E_DM_NOTSUPPORTED = static_cast<HRESULT>(0x83E8FAF8);
inline constexpr HRESULT E_DM_INVALIDARG = static_cast<HRESULT>(0x83E8FAF7);
inline constexpr HRESULT E_DM_REBOOTREQUIRED = static_cast<HRESULT>(0x83E8FAF5);
inline constexpr HRESULT E_DM_WRONGDATATYPE = static_cast<HRESULT>(0x83E8FAF4);
inline constexpr HRESULT E_DM_VALUENOTFOUND = static_cast<HRESULT>(0x83E8FAF3);
inline constexpr HRESULT E_DM_NOTINITIALIZED = static_cast<HRESULT>(0x83E8FAF2);
inline constexpr HRESULT E_DM_DISCOVERYFAILED = static_cast<HRESULT>(0x83E8FAF1);
inline constexpr HRESULT E_DM_TIMEOUT = static_cast<HRESULT>(0x83E8FAF0);
inline constexpr HRESULT E_DM_UNSUPPORTEDMODEL = static_cast<HRESULT>(0x83E8FAEF);

// Installing and removing count E_DM_REBOOTREQUIRED as a success that asks for a restart. A sequence of steps passes
// each result through Absorb and, when none has failed, ends with Result.
class CRestartTracker {
public:
    HRESULT Absorb(HRESULT result)
    {
        if (result != E_DM_REBOOTREQUIRED)
            return result;
        m_restartNeeded = true;
        return S_OK;
    }

    HRESULT Result() const { return m_restartNeeded ? E_DM_REBOOTREQUIRED : S_OK; }

private:
    bool m_restartNeeded = false;
};

} // namespace XVDeviceManager
