#pragma once

#include "devicemodel/scan/IPageStop.h"
#include "devicemodel/scan/IScanJob.h"
#include "devicemodel/scan/ScanDataAdaptor.h"
#include "devicemodel/service/IServiceJobImpl.h"
#include "iostack/BufferedHTTPTransaction.h"
#include "iostack/HTTPNavigateParams.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace XVDeviceModel {

// Runs the device's scan protocol: posts the settings, follows the device job's page states, and streams each page.
// Releasing it does not cancel a device job that is still open.
class CScanJob final : public IServiceJobImpl, public XVUtils::TDisposable<IScanJob>, public IPageStop {
public:
    CScanJob();
    ~CScanJob() override;

    HRESULT Initialize(IXmlDocumentFactory* factory, IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client) override;
    HRESULT Start(XVUtils::IProgress* progress) override;
    HRESULT Terminate() override;

    void get_XResolution(DWORD& value) override;
    void set_XResolution(DWORD value) override;
    void get_YResolution(DWORD& value) override;
    void set_YResolution(DWORD value) override;
    void get_XStart(DWORD& value) override;
    void set_XStart(DWORD value) override;
    void get_Width(DWORD& value) override;
    void set_Width(DWORD value) override;
    void get_YStart(DWORD& value) override;
    void set_YStart(DWORD value) override;
    void get_Height(DWORD& value) override;
    void set_Height(DWORD value) override;
    void get_Format(EFormat& value) override;
    void set_Format(EFormat value) override;
    void get_CompressionQFactor(DWORD& value) override;
    void set_CompressionQFactor(DWORD value) override;
    void get_ColorSpace(EColorSpace& value) override;
    void set_ColorSpace(EColorSpace value) override;
    void get_BitDepth(EBitDepth& value) override;
    void set_BitDepth(EBitDepth value) override;
    void get_InputSourceType(EInputSource& value) override;
    void set_InputSourceType(EInputSource value) override;
    void get_GrayRendering(EGrayRendering& value) override;
    void set_GrayRendering(EGrayRendering value) override;
    void get_ToneMapGamma(DWORD& value) override;
    void set_ToneMapGamma(DWORD value) override;
    void get_ToneMapBrightness(DWORD& value) override;
    void set_ToneMapBrightness(DWORD value) override;
    void get_ToneMapContrast(DWORD& value) override;
    void set_ToneMapContrast(DWORD value) override;
    void get_ToneMapHighlite(DWORD& value) override;
    void set_ToneMapHighlite(DWORD value) override;
    void get_ToneMapShadow(DWORD& value) override;
    void set_ToneMapShadow(DWORD value) override;
    void get_ToneMapThreshold(DWORD& value) override;
    void set_ToneMapThreshold(DWORD value) override;
    void get_SharpeningLevel(DWORD& value) override;
    void set_SharpeningLevel(DWORD value) override;
    void get_NoiseRemoval(DWORD& value) override;
    void set_NoiseRemoval(DWORD value) override;
    void get_ContentType(EContentType& value) override;
    void set_ContentType(EContentType value) override;
    void get_AdfOptions(bool& duplex, bool& selectSinglePage) override;
    void set_AdfOptions(bool duplex, bool selectSinglePage) override;

    HRESULT GetBufferInfo() override;
    HRESULT get_ImageWidth(DWORD& value) override;
    HRESULT get_ImageHeight(DWORD& value) override;
    HRESULT get_BytesPerLine(DWORD& value) override;
    HRESULT get_CanCookData(bool& value) override;

    HRESULT StartScan() override;
    HRESULT StopScan(bool& bFPCancel, bool keepDeviceJob) override;
    HRESULT StopPage(EPageStop stop, bool& bFPCancel, bool keepDeviceJob) override;
    HRESULT ReadScan(BYTE* buffer, DWORD bytesRequested, DWORD& bytesRead) override;
    void AbortScan() override;
    void SetCancel(bool cancel) override;
    HRESULT IsAdfReady(bool& ready) override;
    bool IsADFScanJobInProgress() override;
    DWORD GetPageNumber() override;
    DWORD GetTotalLines() override;

private:
    static constexpr DWORD kReadTimeoutMs = 60000;

    // Why the job has cancelled its device job, as it decided to; whether the device has answered does not matter.
    enum class ECancel {
        None,
        CallersStop, // of a page that was still coming
        HostsCancel,
        GivenUp, // the driver gave the page up itself, not for its caller
    };
    // Whose cancel a page was that the device reports cancelled.
    enum class ECanceller { NoOne, Host, Caller, Driver, Device };

    // Tells the page's exchange to stop once the host has cancelled and the device has sent nothing for a while,
    // however long the device would keep it waiting. A page that is still coming is not cut short: the rest of it would
    // come before the answer to the next request, so it is flushed behind the job's cancel. The watch is asked on the
    // transfer's worker thread, and remembers whether it has stopped the exchange.
    class CHostCancelWatch final : public XVUtils::CProgress {
    public:
        CHostCancelWatch(const std::atomic<bool>& cancel, const XVIOStack::CBufferedHTTPTransaction& transaction);
        bool OnProgress(double, const wchar_t*, va_list) override;
        // Only once the worker has ended.
        bool HasStopped() const { return !m_continue; }

    private:
        static constexpr DWORD kQuietTimeMs = 500;

        const std::atomic<bool>& m_cancel;
        const XVIOStack::CBufferedHTTPTransaction& m_transaction;
        std::uint64_t m_bytesSeen = 0;
        DWORD m_lastArrival;
    };

    // Starting a page.
    HRESULT StartFirstPage();
    HRESULT CreateDeviceJob();
    HRESULT PostSettings(IXmlDocument* payload, std::wstring& location);
    HRESULT StartNextPage();
    HRESULT GetPreScanPageInfo(const std::wstring& jobUri, bool* jobUnreadable = nullptr, bool* jobCancelled = nullptr);

    // Transferring it.
    HRESULT StartScanTransaction();
    HRESULT WaitUntilReadyToUpload();
    HRESULT BeginTransfer();
    HRESULT ReadTransfer(BYTE* buffer, DWORD bytesRequested, DWORD& bytesRead);
    HRESULT CheckEndOfPage(HRESULT transferResult, std::uint64_t bytesRead);
    HRESULT CheckPageLength(const PostScanPageInfo& page, std::uint64_t bytesRead) const;
    bool HasPageExchangeFailed() const;
    bool HasPageFailedBeforeItsData() const;
    bool IsReadCancelled() const;
    bool WasTransferStoppedByHost();

    // Ending it.
    HRESULT StopScan(bool bAbortScan, EPageStop stop, bool& bFPCancel, bool keepDeviceJob);
    bool IsPastItsLastLine() const;
    void EndTransfer(EPageStop stop, bool keepDeviceJob);
    void AbandonCutShortPage();
    HRESULT ReadOutcome(EFWJobState& jobState, bool& bFPCancel, bool wait);
    ECanceller WhoseCancel(EPageState reported) const;
    std::optional<HRESULT> OutcomeOfACancel(EPageState reported, HRESULT failure) const;
    HRESULT OutcomeOfACancelledJob(EPageState reported);
    bool HasFurtherPage();

    // The state of the scanner, as a result.
    HRESULT CheckScannerState();
    HRESULT GetErrorFromScannerState(EScannerState state);
    HRESULT CheckPageCancelForErrors();
    HRESULT CheckFeeder();
    HRESULT GetAdfState(EAdfState& state);
    static HRESULT GetErrorFromAdfState(EAdfState state);

    void CancelFWJob(ECancel why, bool drain = false);
    // A cancel that the job has decided on, whether or not it is sent.
    void NoteCancel(ECancel why);
    void ResetJob();
    void CloseIOSession();
    XVIOStack::IDeviceConnection* GetConnection() const;
    void SetReadTimeout(DWORD milliseconds);

    XVUtils::DisposablePtr<IXmlDocumentFactory> m_pIXmlDocumentFactory;
    XVUtils::DisposablePtr<IXmlDocumentCache> m_pIXmlDocumentCache;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_pIHTTPClient;
    XVUtils::DisposablePtr<CScanDataAdaptor> m_pScanDataAdaptor;
    bool m_bIOSessionOpen = false;

    ScanJobSettings m_settings;

    // Empty while no device job is open. An open one implies the adaptor.
    std::wstring m_wsJobUrl;
    // The device has taken our cancel of the open job, which is not sent twice.
    bool m_bJobCancelSent = false;
    // The first cancel of the open job, set as the job decides on it: before it goes out, or where the device has
    // already ended the page.
    ECancel m_eCancelMade = ECancel::None;

    // The current page.
    DWORD m_ulPageNumber = 0;
    EPageState m_ePageState = ePageState_Unknown;
    std::wstring m_wstrBinaryUrl;
    DWORD m_ulImageWidth = 0;
    DWORD m_ulImageHeight = 0;
    DWORD m_ulBytesPerLine = 0;
    bool m_bCooked = false;
    DWORD m_ulTotalLines = 0; // as the device tells them at the page's end

    // Set from another thread.
    std::atomic<bool> m_bPCCancel = false;

    // Its transfer. The transaction's worker uses the parameters and the watch, which are therefore destroyed after it.
    XVIOStack::CHTTPNavigateParams m_navigateParams;
    std::optional<CHostCancelWatch> m_transferWatch;
    std::unique_ptr<XVIOStack::CBufferedHTTPTransaction> m_bufferedHttpTransaction;
    bool m_bufferedHttpTransactionStarted = false;
    std::uint64_t m_lTotalBytesRead = 0;
    // The body has been read to its end before the job told the page's lines, which its outcome is to tell.
    bool m_bLengthUnchecked = false;
    // The caller has read the body to its end.
    bool m_bDataEnded = false;
    // Also a failure that came after the last byte that the caller took.
    HRESULT m_transferFailure = S_OK;
    // The page's exchange itself failed, and no cancel explains it: whatever the job says, it has lost the page.
    bool m_bExchangeFailed = false;
    bool m_pageAskedFor = false;
    const DWORD m_ulReadTimeout = kReadTimeoutMs;
};

} // namespace XVDeviceModel
