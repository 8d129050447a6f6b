#include "driver/VorelRest.h"

#include "driver/ResultMapping.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(QZScanVorelMiniDvr);

using namespace XVDeviceModel;

namespace {

constexpr ResultMapping kErrorMappings[] = {
    {S_OK, TERR_NONE, L"S_OK passed into error mapping.. no error to report"},
    {E_SCAN_CANCELLED, TERR_CANCEL_PRESSED, L"Scan was cancelled - probably at front panel"},
    {E_SCAN_UNKNOWN, TERR_UNKNOWN, L"Unspecified error"},
    {E_SCAN_BUSY, TERR_RESERVE_BUSY, L"Scanner Busy (only relevant in StartScan?), mapped to TERR_RESERVE_BUSY"},
    {E_SCAN_ADF_EMPTY, TERR_ADF_EMPTY, L"ADF empty, surprise page removal?"},
    {E_SCAN_ADF_JAM, TERR_ADF_JAMMED, L"ADF paper jam"},
    {E_SCAN_ADF_PICK_FAILURE, TERR_ADF_PICK_FAILED, L"ADF pick failed"},
    {E_SCAN_CALIBRATION_FAILURE, TERR_CALIBRATION_FAILED, L"Scanner calibration or motor failure"},
    {E_SCAN_MOTOR_FAILURE, TERR_CALIBRATION_FAILED, L"Scanner calibration or motor failure"},
    {E_SCAN_ADF_COVER_OPEN, TERR_ADF_HATCH_OPEN, L"ADF cover open"},
};

HRESULT DoNothing(const CHRESULT2& call)
{
    call.Trace(L"Function does nothing currently");
    return S_OK;
}

} // namespace

void CVorelRestScanner::SetDriverObjects(CLog2* log, XVRestScan::IRestScan2* restScan, CBaseStiHandler* stiHandler)
{
    m_pLog = log;
    m_pRestScan = restScan;
    m_pStiHandler = stiHandler;
}

void CVorelRestScanner::MapHResultToScannerError(HRESULT hr, DWORD* pdwErrorCode) const
{
    const ResultMapping mapping =
        FindMapping(kErrorMappings, hr, L"Unexpected error 0x%08x received, mapping to TERR_UNKNOWN");
    *pdwErrorCode = mapping.errorCode;
    if (m_pLog)
        m_pLog->LogFormat(mapping.traceLine, hr);
}

STDMETHODIMP CVorelRestScanner::GetLampStatus(DWORD hSession, BYTE* pbLampOn, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetLampStatus", hSession, pdwErrorCode);
    if (!pbLampOn)
        return call = E_POINTER;
    return Checked(call, [&] {
        *pbLampOn = TRUE;
        return DoNothing(call);
    });
}

STDMETHODIMP CVorelRestScanner::LampOn(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::LampOn", hSession, pdwErrorCode);
    return Checked(call, [&] { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::LampOff(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::LampOff", hSession, pdwErrorCode);
    return Checked(call, [&] { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::InitializeScanner(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::InitializeScanner", hSession, pdwErrorCode);
    return Checked(call, [&] { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::ResetScanner(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ResetScanner", hSession, pdwErrorCode);
    return Checked(call, [&] { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::SetGammaTable(DWORD hSession, DWORD /*uSz*/, BYTE* pbyRed, BYTE* pbyGreen,
                                              BYTE* pbyBlue, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetGammaTable", hSession, pdwErrorCode);
    if (!pbyRed || !pbyGreen || !pbyBlue)
        return call = E_POINTER;
    return Checked(call, [&] { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::GetLampInstantWarmupState(DWORD hSession, BYTE* pbyState, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetLampInstantWarmupState", hSession, pdwErrorCode);
    if (!pbyState)
        return call = E_POINTER;
    return AsLockHolder(call, [&](SessionState&) {
        *pbyState = TRUE;
        return DoNothing(call);
    });
}

STDMETHODIMP CVorelRestScanner::SetLampInstantWarmupState(DWORD hSession, BYTE /*byState*/, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetLampInstantWarmupState", hSession, pdwErrorCode);
    return AsLockHolder(call, [&](SessionState&) { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::ADFPaperFeed(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADFPaperFeed", hSession, pdwErrorCode);
    return AsLockHolder(call, [&](SessionState&) { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::ADFEjectMedia(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADFEjectMedia", hSession, pdwErrorCode);
    return AsLockHolder(call, [&](SessionState&) { return DoNothing(call); });
}

STDMETHODIMP CVorelRestScanner::GetHWDuplexToggleState(DWORD /*hSession*/, BYTE* pbyState, DWORD* pdwErrorCode)
{
    if (!pbyState || !pdwErrorCode)
        return E_POINTER;
    *pbyState = FALSE;
    *pdwErrorCode = TERR_NONE;
    return S_OK;
}

STDMETHODIMP CVorelRestScanner::SetHWDuplexToggleState(DWORD /*hSession*/, BYTE /*byState*/, DWORD* pdwErrorCode)
{
    if (!pdwErrorCode)
        return E_POINTER;
    *pdwErrorCode = TERR_NONE;
    return S_OK;
}
