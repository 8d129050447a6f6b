/*
 * Turns the states that the device reports for its scanner and its feeder into the job's result
 * codes. CheckFeeder and CheckScannerState read a state through m_pScanDataAdaptor and hand it to
 * GetErrorFromAdfState or GetErrorFromScannerState. The two paths meet where the scanner blames
 * the feeder, and in CheckPageCancelForErrors, which asks the feeder before the scanner. A state
 * that could not be read is treated as unknown.
 */
#include "devicemodel/scan/Polling.h"
#include "devicemodel/scan/ScanJob.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE_AS(KOSM_Scan, "ScanJob.cpp");

namespace XVDeviceModel {

namespace {

constexpr DWORD kScannerBusyLimitMs = 30000;

} // namespace

HRESULT CScanJob::IsAdfReady(bool& ready)
{
    XV_LOG_FUNCTION();

    // A running feeder job counts as ready without a request to the device.
    ready = IsADFScanJobInProgress();
    XV_RETURN_IF(ready, S_OK);

    const HRESULT hr = CheckFeeder();
    ready = SUCCEEDED(hr);

    // On a channel that carries one answer at a time, the status cannot pass a page that waits for this caller.
    const bool pageInTransit = m_bufferedHttpTransactionStarted && !m_bufferedHttpTransaction->IsTransactionComplete();
    // Unknown alone is reinterpreted; an empty or jammed feeder keeps its own code.
    XV_RETURN(hr == E_SCAN_UNKNOWN && pageInTransit ? E_SCAN_BUSY : hr);
}

HRESULT CScanJob::CheckScannerState()
{
    XV_LOG_FUNCTION();

    EScannerState state = eScannerState_Idle;
    // A failed read gives Unknown, which also ends the polling, since soonIdle does not hold for
    // it.
    const auto read = [&] {
        if (FAILED(m_pScanDataAdaptor->GetScannerState(state)))
            state = eScannerState_Unknown;
    };
    // Waits for a scan job or a calibration only. A print, copy or fax job is reported as
    // E_SCAN_BUSY at once.
    const auto soonIdle = [&] {
        return (state == eScannerState_BusyWithScanJob || state == eScannerState_Calibrating) && !m_bPCCancel;
    };

    read();
    PollWhile(kScannerBusyLimitMs, soonIdle, read);
    XV_RETURN(m_bPCCancel ? E_SCAN_CANCELLED_HOST : GetErrorFromScannerState(state));
}

HRESULT CScanJob::GetErrorFromScannerState(EScannerState state)
{
    switch (state) {
    case eScannerState_Idle:
        return S_OK;
    case eScannerState_Unknown:
        return E_SCAN_UNKNOWN;
    case eScannerState_Calibrating:
        return E_SCAN_CALIBRATING;
    case eScannerState_CalibrationFailure:
        return E_SCAN_CALIBRATION_FAILURE;
    case eScannerState_MotorFailure:
        return E_SCAN_MOTOR_FAILURE;
    case eScannerState_BusyWithScanJob:
    case eScannerState_BusyWithPrintJob:
    case eScannerState_BusyWithCopyJob:
    case eScannerState_BusyWithFaxJob:
    case eScannerState_BusyWithNonScanJob:
        return E_SCAN_BUSY;
    // The feeder's own state names the cause. If it claims to be loaded, the two reports
    // contradict each other and a jam is reported.
    case eScannerState_AdfError:
        XV_RETURN_IF_FAILED(CheckFeeder());
        XV_FAIL(E_SCAN_ADF_JAM, L"CheckScannerState: Bad Firmware! ScannerState=AdfError but AdfState=Loaded");
    }
    return E_FAIL;
}

// Finds out why the device cancelled a page.
HRESULT CScanJob::CheckPageCancelForErrors()
{
    XV_LOG_FUNCTION();

    if (m_settings.InputSourceType == eInputSource_Adf) {
        const HRESULT hr = CheckFeeder();
        XV_FAIL_IF(hr == E_SCAN_ADF_JAM || hr == E_SCAN_ADF_PICK_FAILURE, hr, L"ADF jam or hardware failure");
        XV_RETURN_IF(hr == E_SCAN_ADF_EMPTY || hr == E_SCAN_ADF_COVER_OPEN, hr);
    }

    // Reached for a platen, and for a feeder whose state explains nothing, such as loaded or busy.
    const HRESULT hr = CheckScannerState();
    XV_FAIL_IF(hr == E_SCAN_CALIBRATION_FAILURE || hr == E_SCAN_MOTOR_FAILURE, hr, L"Motor or Calibration failure");
    XV_FAIL_IF(hr == E_SCAN_UNKNOWN, hr, L"Unspecified error");
    // Even an idle scanner ends here, because the page was cancelled all the same.
    XV_RETURN(E_SCAN_CANCELLED);
}

// S_OK for a loaded feeder. A failed read needs no test of its own: it leaves the state unknown.
HRESULT CScanJob::CheckFeeder()
{
    EAdfState state = eAdfState_Unknown;
    GetAdfState(state);
    return GetErrorFromAdfState(state);
}

HRESULT CScanJob::GetAdfState(EAdfState& state)
{
    XV_LOG_FUNCTION();

    // Set first, so the caller finds Unknown if there is no adaptor.
    state = eAdfState_Unknown;
    XV_RETURN(m_pScanDataAdaptor ? m_pScanDataAdaptor->GetAdfState(state) : E_UNEXPECTED);
}

HRESULT CScanJob::GetErrorFromAdfState(EAdfState state)
{
    switch (state) {
    case eAdfState_Loaded:
        return S_OK;
    case eAdfState_CoverOpen:
        return E_SCAN_ADF_COVER_OPEN;
    case eAdfState_Empty:
        return E_SCAN_ADF_EMPTY;
    case eAdfState_Jammed:
        return E_SCAN_ADF_JAM;
    case eAdfState_PickFailure:
        return E_SCAN_ADF_PICK_FAILURE;
    case eAdfState_FeedingPaper:
    case eAdfState_Scanning:
        return E_SCAN_BUSY;
    default:
        return E_SCAN_UNKNOWN;
    }
}

} // namespace XVDeviceModel
