#include "driver/RestScan2.h"

#include "devicemodel/common/Results.h"
#include "devicemodel/service/ServiceModelFactory.h"
#include "devicemodel/service/ServiceRegistry.h"
#include "logging/Log.h"
#include "utils/Progress.h"
#include "winapi/Com.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/Thread.h"

XV_DEFINE_LOG_MODULE(QZScanVorelMiniDvr);
XV_LOG_SOURCE_FILE(QZScanVorelMiniDvr);

using namespace XVDeviceModel;
using namespace XVUtils;
using namespace XVWinApi;

namespace XVRestScan {

namespace {

constexpr DWORD kIdleDelayMs = 30000;

} // namespace

CRestScan2::CRestScan2() : m_hStopEvent(MakeAutoResetEvent()), m_hActivityEvent(MakeAutoResetEvent())
{
    XV_LOG_FUNCTION();
    if (!m_hStopEvent || !m_hActivityEvent)
        throw std::bad_alloc();
}

CRestScan2::~CRestScan2()
{
    XV_LOG_FUNCTION();
    ::SetEvent(m_hStopEvent.get());
    if (m_hIdleThread)
        ::WaitForSingleObject(m_hIdleThread.get(), INFINITE);
    CRestScan2::CloseWalkupScanSession();
}

HRESULT CRestScan2::SetFriendlyName(const std::wstring& friendlyName)
{
    XV_LOG_FUNCTION(L"friendlyName=%s", friendlyName);
    const CAutoCriticalSection lock(m_csCalls);
    _wstrFriendlyName = friendlyName;
    return S_OK;
}

HRESULT CRestScan2::Init()
{
    XV_LOG_FUNCTION();
    XV_FAIL_IF(!g_ScanServiceRegistrar.registered, E_FAIL, L"The scan service is not registered");
    XV_RETURN(InitDeviceModel());
}

void CRestScan2::Deinit()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    // Ending a job takes exchanges with the device; whatever becomes of them, the device is let go.
    const ScopeExit letGo([this] {
        if (m_bSessionOpen)
            CloseIOSession();
        m_bSessionOpen = false;
        m_lLockCount = 0;
        UninitDeviceModel();
    });
    UninitScanSession();
}

HRESULT CRestScan2::InitDeviceModel()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    ++m_deviceModelUsers;
    ScopeExit undo([this] { UninitDeviceModel(); });
    try {
        if (!m_pIScanService)
            XV_RETURN_IF_FAILED(CreateScanService(m_pIScanService));
        undo.Dismiss();
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CRestScan2::CreateScanService(DisposablePtr<IScanService>& service)
{
    m_pIServiceModelFactory = MakeDisposable<CServiceModelFactory>();
    XV_FAIL_IF(_wstrFriendlyName.empty(), E_INVALIDARG,
               L"CRestScan2::InitDeviceModel _wstrFriendlyName.length() >0 is false");

    CProgressAggregator progress(nullptr, 1);
    DisposablePtr<IServiceModelBase> access;
    XV_FAIL_IF_FAILED(m_pIServiceModelFactory->CreateServiceAccess(eServiceType_Scan,
                                                                   XVDeviceManager::FunctionType_Scan,
                                                                   _wstrFriendlyName, &progress, access.put(), false),
                      L"CRestScan2::InitDeviceModel: m_pIServiceModelFactory->CreateServiceAccess HR = 0x%08X  "
                      L"(E_SM_DEVICENOTFOUND = 0x%08X) ",
                      xvResult, E_SM_DEVICENOTFOUND);
    return access ? access->QueryInterface(service.put()) : E_POINTER;
}

void CRestScan2::UninitDeviceModel()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (m_deviceModelUsers == 0 || --m_deviceModelUsers > 0)
        return;

    // Nothing that was made from the service may outlive the device record, which goes with the factory.
    m_pIScanJobFactory.reset();
    m_pIScanCapabilities.reset();
    m_pIScanService.reset();
    m_pIServiceModelFactory.reset();
    m_bSessionOpen = false;
}

void CRestScan2::UninitScanSession()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (m_pIScanJob)
        m_pIScanJob->AbortScan();
    DropScanJob();
    UnsubscribeIfDue();
    m_bAppAdfJob = m_bFPCancel = false;
    m_pIScanJobFactory.reset();
    m_pIScanCapabilities.reset();
}

HRESULT CRestScan2::LazyGetScanJobFactory()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF(m_pIScanJobFactory, S_OK);
    XV_RETURN_IF(!m_pIScanService, E_POINTER);
    XV_RETURN(m_pIScanService->GetJobFactory(m_pIScanJobFactory.put()));
}

HRESULT CRestScan2::CreateScanJob()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(LazyGetScanJobFactory());
    XV_RETURN_IF(!m_pIScanJobFactory, E_POINTER);

    DisposablePtr<IScanJob> job;
    XV_RETURN_IF_FAILED(m_pIScanJobFactory->CreateScanJob(job.put()));
    XV_RETURN_IF(!job, E_POINTER);
    m_jobUsers = 1;
    ++m_deviceModelUsers; // so that the end of the walk-up session cannot take the job from its users

    const CAutoCriticalSection jobLock(m_csJob);
    m_pIScanJob = std::move(job);
    // Making a job takes several exchanges with the device, and a cancel may have come meanwhile.
    if (m_bPCCancel)
        m_pIScanJob->SetCancel(true);
    return S_OK;
}

HRESULT CRestScan2::IsScanJobPresent()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN(m_pIScanJob ? S_OK : CreateScanJob());
}

HRESULT CRestScan2::GetScanJob(IScanJob** job)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    *job = nullptr;
    if (m_pIScanJob)
        ++m_jobUsers;
    else
        XV_RETURN_IF_FAILED(CreateScanJob());
    *job = m_pIScanJob.get();
    return S_OK;
}

void CRestScan2::ReleaseScanJob()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (m_pIScanJob && --m_jobUsers == 0)
        DropScanJob();
}

void CRestScan2::DropScanJob()
{
    DiscardPage();
    m_jobUsers = 0;
    m_bAppAdfJobUsesJob = false;
    if (!m_pIScanJob)
        return;

    // The job's destructor waits for its transfer, so it runs only once SetCancel's lock is free again.
    std::unique_lock jobLock(m_csJob);
    DisposablePtr<IScanJob> job = std::move(m_pIScanJob);
    jobLock.unlock();
    job.reset();
    UninitDeviceModel();
}

void CRestScan2::StartAdfJob()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    IScanJob* job = nullptr;
    m_bAppAdfJobUsesJob = m_bAppAdfJobUsesJob || SUCCEEDED(GetScanJob(&job));
    m_bAppAdfJob = true;
    m_bFPCancel = false;
}

void CRestScan2::EndAdfJob()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (m_pIScanJob)
        m_pIScanJob->AbortScan();
    m_bTransferring = false;
    UnsubscribeIfDue();
    if (std::exchange(m_bAppAdfJobUsesJob, false))
        ReleaseScanJob();
    m_bAppAdfJob = m_bFPCancel = false;
    SetCancel(false);
}

void CRestScan2::SetCancel(bool bPCCancel)
{
    XV_LOG_FUNCTION(L"bPCCancel=%d", bPCCancel);
    const CAutoCriticalSection jobLock(m_csJob);
    m_bPCCancel = bPCCancel;
    if (m_pIScanJob)
        m_pIScanJob->SetCancel(bPCCancel);
}

HRESULT CRestScan2::OpenWalkupScanSession()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (!m_pIWalkupScan) {
        XV_RETURN_IF_FAILED(Init());
        ScopeExit undo([this] { UninitDeviceModel(); });
        XV_FAIL_IF(!m_pIScanService, E_FAIL, L"%s: m_pIScanService cannot be null (was Init() called?)",
                   xvFunctionName.data());
        DisposablePtr<IWalkupScan> walkupScan;
        XV_RETURN_IF_FAILED(m_pIScanService->CreateWalkupScanInterface(walkupScan.put()));
        XV_RETURN_IF(!walkupScan, E_POINTER);
        m_pIWalkupScan = std::move(walkupScan);
        undo.Dismiss();
    }
    ++m_walkupUsers;
    return S_OK;
}

HRESULT CRestScan2::OpenWalkupScanSession(IWalkupScan** walkupScan)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF_FAILED(OpenWalkupScanSession());
    *walkupScan = m_pIWalkupScan.get();
    return S_OK;
}

void CRestScan2::CloseWalkupScanSession()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    if (!m_pIWalkupScan || --m_walkupUsers > 0)
        return;
    m_pIWalkupScan.reset();
    CRestScan2::UninitDeviceModel();
}

HRESULT CRestScan2::RunBetweenPages(const std::function<HRESULT()>& exchange)
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    XV_RETURN_IF(m_bTransferring, E_SCAN_BUSY);
    try {
        // Later, it would undo a new subscription.
        UnsubscribeIfDue();
        XV_RETURN(exchange());
    }
    XV_CATCH_RETURN(E_FAIL)
}

void CRestScan2::UnsubscribeAndCloseWalkupScanSession()
{
    XV_LOG_FUNCTION();
    const CAutoCriticalSection lock(m_csCalls);
    m_bUnsubscribeDue = true;
    UnsubscribeIfDue();
}

void CRestScan2::UnsubscribeIfDue()
{
    if (m_bTransferring || !std::exchange(m_bUnsubscribeDue, false))
        return;
    const ScopeExit close([this] { CloseWalkupScanSession(); });
    m_pIWalkupScan->Unsubscribe(nullptr);
}

void CRestScan2::Lock()
{
    XV_LOG_FUNCTION();
    // A further lock does not wait for the call in progress: the front end may be taking it to send a cancel.
    std::unique_lock lock(m_csCalls, std::defer_lock);
    if (m_lLockCount++ == 0) {
        lock.lock();
        if (m_pIScanService && !m_bSessionOpen)
            OpenIOSession();
    }
    ::SetEvent(m_hActivityEvent.get());
}

void CRestScan2::Unlock()
{
    XV_LOG_FUNCTION();
    LONG count = m_lLockCount;
    while (count > 0 && !m_lLockCount.compare_exchange_weak(count, count - 1))
        continue;
}

void CRestScan2::OpenIOSession()
{
    if (!m_hIdleThread)
        m_hIdleThread = StartThread([this] { IOSessionThread(this); });
    if (!m_hIdleThread)
        XV_LOG_ERROR(L"Unable to create lazy IO session unlock thread!!");

    const HRESULT hr = m_pIScanService->OpenSession(nullptr, 0);
    m_bSessionOpen = SUCCEEDED(hr);
    if (!m_bSessionOpen)
        XV_LOG_ERROR(L"Session Idle Delay reached:  Failed OpenSession() in ServiceModelBase hr = 0x%08X", hr);
}

void CRestScan2::CloseIOSession()
{
    const HRESULT hr = m_pIScanService->CloseSession();
    m_bSessionOpen = FAILED(hr);
    if (m_bSessionOpen)
        XV_LOG_ERROR(L"Failed CloseSession() in LazyIOSessionUnlock hr = 0x%08X", hr);
}

unsigned CRestScan2::IOSessionThread(CRestScan2* session)
{
    XV_LOG_FUNCTION();
    if (!session)
        return 1;
    session->LazyIOSessionUnlock();
    return 0;
}

void CRestScan2::LazyIOSessionUnlock()
{
    XV_LOG_FUNCTION();
    const HANDLE events[] = {m_hStopEvent.get(), m_hActivityEvent.get()};
    for (;;) {
        const DWORD outcome = g_pKernelApi->WaitForMultipleObjects(ARRAYSIZE(events), events, FALSE, kIdleDelayMs);
        // A wait on events of our own that fails once would fail for ever.
        if (outcome == WAIT_OBJECT_0 || outcome == WAIT_FAILED)
            return;
        if (outcome == WAIT_TIMEOUT)
            CloseIdleIOSession();
    }
}

void CRestScan2::CloseIdleIOSession()
{
    const CAutoCriticalSection lock(m_csCalls);
    // The call that this one had to wait for may have been activity.
    if (::WaitForSingleObject(m_hActivityEvent.get(), 0) == WAIT_OBJECT_0)
        return;

    if (!m_pIScanService)
        XV_LOG_INFO(1, L"m_pIScanService is NULL, ignore session idle delay (should never get here)");
    else if (!m_bSessionOpen)
        XV_LOG_INFO(1, L"Session idle delay reached but session not locked, do nothing");
    else {
        XV_LOG_INFO(1, L"Session idle delay reached, lazy unlock of session");
        // A network connection is closed through a COM server.
        const CComApartment apartment(COINIT_MULTITHREADED);
        CloseIOSession();
    }
}

} // namespace XVRestScan
