// The driver core: the controls of the document feeder.

#include "driver/ResultMapping.h"
#include "driver/VorelRest.h"

using namespace XVDeviceModel;

namespace {

// Answers the front end's calls about the document feeder: whether paper is ready, the duplex and
// page flow choices, the longest page, and the start and end of a feeder job. Each method sets up
// a CHRESULT2 for tracing and the error code, then runs its work as a lambda through Query or
// Locked. The duplex choice is kept in the session state and the page flow in the scanner object,
// and both reach the scan job when StartScan begins a feeder page.
constexpr ResultMapping kFeederTroubles[] = {
    {E_SCAN_ADF_EMPTY, TERR_ADF_EMPTY, L"CVorelRestScanner::ADFIsReady - ADF Empty"},
    {E_SCAN_ADF_JAM, TERR_ADF_JAMMED, L"CVorelRestScanner::ADFIsReady - ADF Paper Jam"},
    {E_SCAN_ADF_PICK_FAILURE, TERR_ADF_PICK_FAILED, L"CVorelRestScanner::ADFIsReady - ADF Pick Failure"},
    {E_SCAN_BUSY, TERR_RESERVE_BUSY, L"CVorelRestScanner::ADFIsReady - ADF Busy Scanning or Feeding Pages"},
    {E_SCAN_ADF_COVER_OPEN, TERR_ADF_HATCH_OPEN, L"CVorelRestScanner::ADFIsReady - ADF Cover Open"},
    {E_SCAN_UNKNOWN, TERR_UNKNOWN, L"CVorelRestScanner::ADFIsReady - Unspecified Error"},
};

// A result that the table does not list, such as S_OK from a feeder that is not ready, takes the
// fallback trace line and ends as E_FAIL.
HRESULT ReportNotReady(CHRESULT2& call, HRESULT hr)
{
    const ResultMapping trouble = FindMapping(kFeederTroubles, hr, L"CVorelRestScanner::ADFIsReady - Unknown Error");
    call.Trace(trouble.traceLine);
    *call.ErrorCode() = trouble.errorCode;
    // An empty feeder is an answer, not a failure.
    return hr == E_SCAN_ADF_EMPTY ? S_OK : E_FAIL;
}

} // namespace

STDMETHODIMP CVorelRestScanner::ADFIsReady(DWORD hSession, BYTE* pbIsReady, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADFIsReady", hSession, pdwErrorCode);
    return Query(call, pbIsReady, [&](SessionState&) {
        bool ready = false;
        // Without a device object the question counts as failed and is reported like any other
        // trouble.
        const HRESULT asked = m_pRestScan ? m_pRestScan->IsAdfReady(&ready) : E_FAIL;
        call.Trace(L"Result of m_pRestScan->IsAdfReady bADFReady=%d hr2=0x%08X", ready, asked);
        *pbIsReady = ready && asked == S_OK;
        // Ready needs both the flag and exactly S_OK, so S_FALSE with the flag set still goes to
        // ReportNotReady.
        const HRESULT hr = *pbIsReady ? S_OK : ReportNotReady(call, asked);
        call.Trace(L"ADF Is Ready: %s", *pbIsReady ? L"TRUE" : L"FALSE");
        return hr;
    });
}

STDMETHODIMP CVorelRestScanner::SetADFOptions(DWORD hSession, DWORD dwADFOptionsSelected, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::SetADFOptions", hSession, pdwErrorCode);
    return Locked(call, [&](SessionState& state) {
        state.dwDuplex = (dwADFOptionsSelected & T_ADF_DUPLEX) != 0;
        // Set for simplex as well, so that a choice of simplex differs from no choice at all.
        state.duplexChosen = true;
        if (state.dwDuplex)
            call.Trace(L"SetADFOptions: Duplex is TRUE");
        // With neither flow flag the earlier choice stays; with both, multi page wins because it
        // is tested last.
        if (dwADFOptionsSelected & T_ADF_SINGLEPAGE_FLOW) {
            call.Trace(L"SetADFOptions: SINGLE PAGE FLOW");
            m_bSinglePageFlow = true;
        }
        if (dwADFOptionsSelected & T_ADF_MULTIPAGE_FLOW) {
            call.Trace(L"SetADFOptions: MULTI PAGE FLOW");
            m_bSinglePageFlow = false;
        }
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::ADF2PaperFeed(DWORD hSession, DWORD* pdwLength, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADF2PaperFeed", hSession, pdwErrorCode);
    if (!pdwLength)
        return call = E_POINTER;

    return Locked(call, [&](SessionState&) {
        double maxHeight = 0;
        double unused = 0;
        // Only the height is wanted, so the other extents share one variable. The cast below cuts
        // off any fraction, and without a device the length is 0 with S_OK.
        const HRESULT hr =
            m_pRestScan ? m_pRestScan->GetExtents(eInputSource_Adf, &unused, &maxHeight, &unused, &unused) : S_OK;
        *pdwLength = static_cast<DWORD>(maxHeight);
        call.TraceNamed(L"%s Length is %d", *pdwLength);
        return hr;
    });
}

STDMETHODIMP CVorelRestScanner::ADFStartJob(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADFStartJob", hSession, pdwErrorCode);
    return Locked(call, [&](SessionState&) {
        if (m_pRestScan)
            m_pRestScan->StartAdfJob();
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::ADFEndJob(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADFEndJob", hSession, pdwErrorCode);
    return Locked(call, [&](SessionState&) {
        // With no device there is no job to end, and the call still succeeds, as in ADFStartJob.
        if (m_pRestScan)
            m_pRestScan->EndAdfJob();
        return S_OK;
    });
}
