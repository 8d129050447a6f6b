#pragma once

#include "devicemodel/scan/IPageStop.h"
#include "devicemodel/service/IScanService.h"
#include "devicemodel/service/IServiceModelFactory.h"
#include "driver/CriticalSection2.h"
#include "driver/IRestScan2.h"
#include "imagepipeline/QZVImagePipe.h"
#include "winapi/Handles.h"

#include <atomic>
#include <functional>
#include <memory>

namespace XVRestScan {

class CRestScan2 : public IRestScan2, public XVDeviceModel::IPageStop {
public:
    CRestScan2();
    CRestScan2(const CRestScan2&) = delete;
    CRestScan2& operator=(const CRestScan2&) = delete;
    ~CRestScan2() override;

    // RestScan2.cpp: the device model, its jobs and its I/O session.
    HRESULT Init() override;
    void Deinit() override;
    HRESULT SetFriendlyName(const std::wstring& friendlyName) override;
    HRESULT InitDeviceModel() override;
    void UninitDeviceModel() override;
    void UninitScanSession() override;
    HRESULT LazyGetScanJobFactory() override;
    HRESULT CreateScanJob() override;
    HRESULT IsScanJobPresent() override;
    HRESULT GetScanJob(XVDeviceModel::IScanJob** job) override;
    void ReleaseScanJob() override;
    void StartAdfJob() override;
    void EndAdfJob() override;
    void SetCancel(bool bPCCancel) override;
    HRESULT OpenWalkupScanSession() override;
    HRESULT OpenWalkupScanSession(XVDeviceModel::IWalkupScan** walkupScan) override;
    void CloseWalkupScanSession() override;
    void Lock() override;
    void Unlock() override;

    // Lets a thread that is not scanning talk to the device, in turn with the session's other calls. E_SCAN_BUSY while
    // a page is coming in, since the two would share one channel.
    HRESULT RunBetweenPages(const std::function<HRESULT()>& exchange);

    // Takes this computer off the front panel and closes one walk-up session. While a page is coming in, both are put
    // off until it has been stopped.
    void UnsubscribeAndCloseWalkupScanSession();

    // RestScan2Queries.cpp
    HRESULT LazyGetScanCapabilitiesInterface() override;
    HRESULT GetCapabilities(XVDeviceModel::IScanCapabilities** capabilities) override;
    HRESULT GetMaxXRes(DWORD* maxXRes) override;
    HRESULT GetMaxYRes(DWORD* maxYRes) override;
    HRESULT GetMinRes(DWORD* minRes) override;
    HRESULT GetExtents(XVDeviceModel::EInputSource source, double* maxWidth, double* maxHeight, double* minWidth,
                       double* minHeight) override;
    HRESULT GetMaxOpticalResolution(XVDeviceModel::EInputSource source, DWORD* resolution) override;
    HRESULT GetResolutions(XVDeviceModel::EInputSource source,
                           std::vector<XVDeviceModel::ResolutionEntry>& resolutions) override;
    HRESULT IsJPEGSupported(XVDeviceModel::EColorType colorType, bool* supported) override;
    HRESULT IsAdfSupported(bool* supported) override;
    HRESULT IsAdfReady(bool* ready) override;
    DWORD GetPageNumber() override;
    HRESULT GetMaxAdfPages(DWORD* pages) override;
    HRESULT IsDuplexSupported(bool* supported) override;
    HRESULT IsSinglePageSupported(bool* supported) override;

    // RestScan2Pages.cpp
    HRESULT StartScan() override;
    HRESULT ReadScan(BYTE* buffer, DWORD bytesRequested, DWORD* bytesRead) override;
    HRESULT StopScan(bool* bFPCancel, bool keepDeviceJob) override;
    // The page's outcome is its job's, and the decoder's refusal of its image.
    HRESULT StopPage(XVDeviceModel::EPageStop stop, bool& bFPCancel, bool keepDeviceJob) override;
    HRESULT SetUpImagePipeLine(XVDeviceModel::EInputSource source) override;
    void DeleteImagePipeLine() override;
    bool IsImageComplete() override;

protected:
    // The scan service of the device that bears the friendly name.
    virtual HRESULT CreateScanService(XVUtils::DisposablePtr<XVDeviceModel::IScanService>& service);

private:
    void DropScanJob();
    void UnsubscribeIfDue();
    void OpenIOSession();
    void CloseIOSession();
    static unsigned IOSessionThread(CRestScan2* session);
    void LazyIOSessionUnlock();
    void CloseIdleIOSession();

    HRESULT SelectSource(XVDeviceModel::EInputSource source);

    void LogScanJobSettings();
    void DiscardPage();
    HRESULT UseImagePipeLine(BYTE* buffer, DWORD bytesRequested, DWORD* bytesRead);
    HRESULT ReadPiece(DWORD size);
    XVImagePipeline::Status Convert(BYTE* buffer, DWORD bytesRequested, DWORD& produced);
    HRESULT Decode(BYTE* buffer, DWORD bytesRequested, DWORD& produced);
    HRESULT CheckImage(XVImagePipeline::Status status);
    HRESULT CheckFrame(const XVImagePipeline::ImageTraits& frame);
    HRESULT CheckStatedLines(LONG imageRows) const;
    HRESULT StopJob();
    void Delete_pInBuffer();

    // Held for the whole of each call, and by the idle thread while it closes the I/O session.
    CCriticalSection2 m_csCalls;
    // Held in addition, and only for a moment, to change m_pIScanJob; SetCancel takes this one alone.
    CCriticalSection2 m_csJob;

    const double m_dUnitsPerInch = 300.0;
    std::wstring _wstrFriendlyName;

    // Each of these needs those above it to be alive.
    XVUtils::DisposablePtr<XVDeviceModel::IServiceModelFactory> m_pIServiceModelFactory;
    XVUtils::DisposablePtr<XVDeviceModel::IScanService> m_pIScanService;
    XVUtils::DisposablePtr<XVDeviceModel::IScanCapabilities> m_pIScanCapabilities;
    XVUtils::DisposablePtr<XVDeviceModel::IScanJobFactory> m_pIScanJobFactory;
    XVUtils::DisposablePtr<XVDeviceModel::IScanJob> m_pIScanJob;
    XVUtils::DisposablePtr<XVDeviceModel::IWalkupScan> m_pIWalkupScan;
    unsigned m_deviceModelUsers = 0;
    unsigned m_jobUsers = 0;
    unsigned m_walkupUsers = 0;
    bool m_bUnsubscribeDue = false; // counts as a user of the walk-up scan

    XVDeviceModel::EFormat m_eFormat = XVDeviceModel::eFormat_Raw;
    std::unique_ptr<XVImagePipeline::CImagePipe> m_pImagePipe;
    std::unique_ptr<BYTE[]> m_pInBuffer; // a piece of JPEG data, while some of it is unconsumed
    DWORD m_ulInBufferOffset = 0;
    DWORD m_ulInBufferBytes = 0;
    bool m_ReadDone = false;
    // The job's page was stopped when its data ended, before the caller stopped it.
    bool m_bStoppedAtDataEnd = false;
    bool m_IP_DONEreached = false;
    bool m_bFrameChecked = false;
    LONG m_lRowsDue = 0;          // as the frame or, on the platen, the job gives them, or unknown
    LONG m_lImageRows = 0;        // once the image has ended, or unknown
    bool m_bImageFailed = false;  // the pipe refused the page's data, or its image is not the job's
    bool m_bTransferring = false; // from a page's start until its data has ended or it is stopped
    HRESULT m_pageFailure = S_OK;

    std::atomic<bool> m_bPCCancel = false;
    bool m_bAppAdfJob = false;
    bool m_bAppAdfJobUsesJob = false;
    bool m_bFPCancel = false;

    std::atomic<LONG> m_lLockCount = 0;
    bool m_bSessionOpen = false;
    XVWinApi::UniqueHandle m_hStopEvent;
    XVWinApi::UniqueHandle m_hActivityEvent;
    XVWinApi::UniqueHandle m_hIdleThread;
};

} // namespace XVRestScan
