#pragma once

#include "devicemodel/scan/ScanResults.h"
#include "devicemodel/scan/ScanTypes.h"
#include "utils/Disposable.h"

namespace XVDeviceModel {

// The device side of a scan. For each page: StartScan, ReadScan until it answers S_FALSE or fails, then StopScan.
// One caller at a time; only SetCancel may come from another thread.
class IScanJob : public virtual IDisposable {
public:
    // The settings are not checked, and reach the device only with the first page of a job.
    virtual void get_XResolution(DWORD& value) = 0;
    virtual void set_XResolution(DWORD value) = 0;
    virtual void get_YResolution(DWORD& value) = 0;
    virtual void set_YResolution(DWORD value) = 0;
    virtual void get_XStart(DWORD& value) = 0;
    virtual void set_XStart(DWORD value) = 0;
    virtual void get_Width(DWORD& value) = 0;
    virtual void set_Width(DWORD value) = 0;
    virtual void get_YStart(DWORD& value) = 0;
    virtual void set_YStart(DWORD value) = 0;
    virtual void get_Height(DWORD& value) = 0;
    virtual void set_Height(DWORD value) = 0;
    virtual void get_Format(EFormat& value) = 0;
    virtual void set_Format(EFormat value) = 0;
    virtual void get_CompressionQFactor(DWORD& value) = 0;
    virtual void set_CompressionQFactor(DWORD value) = 0;
    virtual void get_ColorSpace(EColorSpace& value) = 0;
    virtual void set_ColorSpace(EColorSpace value) = 0;
    virtual void get_BitDepth(EBitDepth& value) = 0;
    virtual void set_BitDepth(EBitDepth value) = 0;
    virtual void get_InputSourceType(EInputSource& value) = 0;
    virtual void set_InputSourceType(EInputSource value) = 0;
    virtual void get_GrayRendering(EGrayRendering& value) = 0;
    virtual void set_GrayRendering(EGrayRendering value) = 0;
    virtual void get_ToneMapGamma(DWORD& value) = 0;
    virtual void set_ToneMapGamma(DWORD value) = 0;
    virtual void get_ToneMapBrightness(DWORD& value) = 0;
    virtual void set_ToneMapBrightness(DWORD value) = 0;
    virtual void get_ToneMapContrast(DWORD& value) = 0;
    virtual void set_ToneMapContrast(DWORD value) = 0;
    virtual void get_ToneMapHighlite(DWORD& value) = 0;
    virtual void set_ToneMapHighlite(DWORD value) = 0;
    virtual void get_ToneMapShadow(DWORD& value) = 0;
    virtual void set_ToneMapShadow(DWORD value) = 0;
    virtual void get_ToneMapThreshold(DWORD& value) = 0;
    virtual void set_ToneMapThreshold(DWORD value) = 0;
    virtual void get_SharpeningLevel(DWORD& value) = 0;
    virtual void set_SharpeningLevel(DWORD value) = 0;
    virtual void get_NoiseRemoval(DWORD& value) = 0;
    virtual void set_NoiseRemoval(DWORD value) = 0;
    virtual void get_ContentType(EContentType& value) = 0;
    virtual void set_ContentType(EContentType value) = 0;
    virtual void get_AdfOptions(bool& duplex, bool& selectSinglePage) = 0;
    virtual void set_AdfOptions(bool duplex, bool selectSinglePage) = 0;

    // Always E_NOTIMPL: the device describes the image only once the page has been started.
    virtual HRESULT GetBufferInfo() = 0;

    // The page that StartScan last prepared, as the device announced it.
    virtual HRESULT get_ImageWidth(DWORD& value) = 0;
    virtual HRESULT get_ImageHeight(DWORD& value) = 0;
    virtual HRESULT get_BytesPerLine(DWORD& value) = 0;
    virtual HRESULT get_CanCookData(bool& value) = 0;

    // Prepares the first page of a new device job, or the next page of the feeder job in progress (E_SCAN_ADF_EMPTY
    // when it has none). A failure leaves no device job open.
    virtual HRESULT StartScan() = 0;

    // Ends the page; bFPCancel tells whether the device reports it cancelled. A page that is still being sent is
    // read to its end and thrown away when keepDeviceJob is set, and costs the device job otherwise.
    virtual HRESULT StopScan(bool& bFPCancel, bool keepDeviceJob) = 0;

    // Fills the whole buffer and answers S_OK, or answers S_FALSE with the last bytes of the page. A transfer that
    // has failed fails every later read of its page too.
    virtual HRESULT ReadScan(BYTE* buffer, DWORD bytesRequested, DWORD& bytesRead) = 0;

    // Ends the page and the device job.
    virtual void AbortScan() = 0;

    // Never blocks. While the flag is set the job's waits end and every start fails with E_SCAN_CANCELLED_HOST;
    // nothing but another call clears it.
    virtual void SetCancel(bool cancel) = 0;

    // A feeder that is not ready is also a failure, whose code says why.
    virtual HRESULT IsAdfReady(bool& ready) = 0;
    virtual bool IsADFScanJobInProgress() = 0;

    // Counts from 1, and is 0 while no device job is open. In a duplex job the even pages are the back sides.
    virtual DWORD GetPageNumber() = 0;

    // Callers are built against the order of the operations above; a new one goes behind them.

    // The lines that the device says the page has, once it has sent the page whole; 0 where it has not said so.
    virtual DWORD GetTotalLines() = 0;
};

} // namespace XVDeviceModel
