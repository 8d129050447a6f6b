#pragma once

#include "devicemodel/scan/IScanJob.h"
#include "devicemodel/scan/IWalkupScan.h"
#include "devicemodel/service/IScanCapabilities.h"

#include <string>
#include <vector>

namespace XVRestScan {

// The scan session: the one way from the driver core to the device model. Any thread may call; a call waits for the one
// in progress, except SetCancel, Unlock and a nested Lock. No pointer may be null. A failed allocation may throw.
class IRestScan2 {
public:
    // Finds the device by the friendly name. Each successful Init is matched by one Deinit, which also ends whatever
    // scan is going on, closes the I/O session and forgets the locks.
    virtual HRESULT Init() = 0;
    virtual void Deinit() = 0;

    // Of the input source that a query selected last.
    virtual HRESULT GetMaxXRes(DWORD* maxXRes) = 0;
    virtual HRESULT GetMaxYRes(DWORD* maxYRes) = 0;
    virtual HRESULT GetMinRes(DWORD* minRes) = 0;

    // One page. StartScan answers S_FALSE when the job was cancelled, ReadScan at the end of the image; a JPEG page
    // reads as white from then on. After a failed read, every read of the page fails.
    virtual HRESULT StartScan() = 0;
    virtual HRESULT ReadScan(BYTE* buffer, DWORD bytesRequested, DWORD* bytesRead) = 0;
    virtual HRESULT StopScan(bool* bFPCancel, bool keepDeviceJob) = 0;

    virtual HRESULT SetFriendlyName(const std::wstring& friendlyName) = 0;

    // The caller disposes of the object.
    virtual HRESULT GetCapabilities(XVDeviceModel::IScanCapabilities** capabilities) = 0;

    // The job is made when there is none, and lives until each GetScanJob has had its ReleaseScanJob, or until Deinit.
    virtual HRESULT GetScanJob(XVDeviceModel::IScanJob** job) = 0;
    virtual void ReleaseScanJob() = 0;

    // In inches. What could not be read is left at a generous default.
    virtual HRESULT GetExtents(XVDeviceModel::EInputSource source, double* maxWidth, double* maxHeight,
                               double* minWidth, double* minHeight) = 0;
    virtual HRESULT GetMaxOpticalResolution(XVDeviceModel::EInputSource source, DWORD* resolution) = 0;
    virtual HRESULT GetResolutions(XVDeviceModel::EInputSource source,
                                   std::vector<XVDeviceModel::ResolutionEntry>& resolutions) = 0;
    virtual HRESULT IsJPEGSupported(XVDeviceModel::EColorType colorType, bool* supported) = 0;
    virtual HRESULT IsAdfSupported(bool* supported) = 0;
    virtual HRESULT IsAdfReady(bool* ready) = 0;
    virtual DWORD GetPageNumber() = 0;
    virtual HRESULT GetMaxAdfPages(DWORD* pages) = 0;
    virtual HRESULT IsDuplexSupported(bool* supported) = 0;
    virtual HRESULT IsSinglePageSupported(bool* supported) = 0;

    // Between these the pages of a stack belong to one job.
    virtual void StartAdfJob() = 0;
    virtual void EndAdfJob() = 0;

    virtual void SetCancel(bool bPCCancel) = 0;

    // Each successful open is matched by one close, until which the object and the device model stay.
    virtual HRESULT OpenWalkupScanSession() = 0;
    virtual HRESULT OpenWalkupScanSession(XVDeviceModel::IWalkupScan** walkupScan) = 0;
    virtual void CloseWalkupScanSession() = 0;

    // The first lock opens the I/O session. Only idleness or Deinit closes it.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    virtual ~IRestScan2() = default;

    // The steps of the above.
    virtual HRESULT InitDeviceModel() = 0;
    virtual HRESULT LazyGetScanCapabilitiesInterface() = 0;
    virtual HRESULT LazyGetScanJobFactory() = 0;
    virtual void UninitDeviceModel() = 0;
    virtual void UninitScanSession() = 0;
    virtual HRESULT CreateScanJob() = 0;
    virtual HRESULT SetUpImagePipeLine(XVDeviceModel::EInputSource source) = 0;
    virtual void DeleteImagePipeLine() = 0;
    virtual HRESULT IsScanJobPresent() = 0;

    // Whether a JPEG page has been delivered whole, so that a further read would give only white.
    virtual bool IsImageComplete() = 0;
};

} // namespace XVRestScan
