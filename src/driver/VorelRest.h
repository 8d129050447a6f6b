#pragma once

#include "driver/BaseStiHandler.h"
#include "driver/HResult2.h"
#include "driver/IRestScan2.h"
#include "driver/SessionState.h"

#include <atomic>
#include <cstring>
#include <span>

// The driver core: every method of the scanner's interfaces but those of IUnknown. Any thread may call. The methods
// that need the scanner locked take turns, except SendAppEvent, which must reach a call in progress.
//
// Locks are taken in this order: the process's lock on opening and closing, m_csCalls, those of the still-image
// handler, those of the scan session, the session table's, a scanner lock's, the trace's.
class CVorelRestScanner : public IScanner,
                          public IADF3,
                          public IResCCD,
                          public ILampInstantWarmup,
                          public IEventNotify,
                          public IStiHandler,
                          public ICompression,
                          public IHWProperty {
public:
    CVorelRestScanner() = default;
    CVorelRestScanner(const CVorelRestScanner&) = delete;
    CVorelRestScanner& operator=(const CVorelRestScanner&) = delete;
    virtual ~CVorelRestScanner() = default;

    // VorelRestSessions.cpp
    STDMETHODIMP OpenScannerSession(LPWSTR pszDevName, DWORD dwDevIOType, DWORD* phSession,
                                    DWORD* pdwErrorCode) override;
    STDMETHODIMP CloseScannerSession(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP LockScanner(DWORD hSession, WORD wLockType, DWORD dwTimeout, DWORD* pdwErrorCode) override;
    STDMETHODIMP UnlockScanner(DWORD hSession, DWORD* pdwErrorCode) override;

    // VorelRestCapabilities.cpp
    STDMETHODIMP GetScannerCapabilities(DWORD hSession, SCANNER_CAPABILITIES* pScannerCapabilities,
                                        DWORD* pdwErrorCode) override;
    STDMETHODIMP GetADFCapabilities(DWORD hSession, ADF_CAPABILITIES* pADFCapabilities, DWORD* pdwErrorCode) override;
    STDMETHODIMP GetADF2Capabilities(DWORD hSession, ADF2_CAPABILITIES* pADF2Capabilities,
                                     DWORD* pdwErrorCode) override;
    STDMETHODIMP GetADF3Capabilities(DWORD hSession, ADF3_CAPABILITIES* pADF3Capabilities,
                                     DWORD* pdwErrorCode) override;
    STDMETHODIMP GetResCCDCapabilities(DWORD hSession, WORD wScanMethod, RESCCD_CAPABILITIES* pResCCDcaps,
                                       DWORD* pdwErrorCode) override;
    STDMETHODIMP GetCompressionCapabilities(DWORD hSession, COMPRESSION_CAPABILITIES* pCompressionCapabilities,
                                            DWORD* pdwErrorCode) override;
    STDMETHODIMP GetEventCapabilities(DWORD dwSession, EVENT_CAPABILITIES* pEventCaps, DWORD* pdwErrorCode) override;

    // VorelRestParameters.cpp
    STDMETHODIMP GetBufferInfo(DWORD hSession, SCANNER_PARAMETERS* pScanParam, BUFFER_INFO* pBufferInfo,
                               DWORD* pdwdErrorCode) override;
    STDMETHODIMP SetScannerParameters(DWORD hSession, SCANNER_PARAMETERS* pScanParam, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetCompressionType(DWORD hSession, DWORD dwType, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetCompressionLongevity(DWORD hSession, DWORD dwLongevity, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetCompressionOption(DWORD hSession, DWORD dwCompOption, DWORD dwValue, DWORD* pdwErrorCode) override;

    // VorelRestScanning.cpp
    STDMETHODIMP StartScan(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP ReadScan(DWORD hSession, BYTE* pbyBuffer, DWORD dwBytes, DWORD* pdwErrorCode) override;
    STDMETHODIMP ReadScanEx(DWORD hSession, BYTE* pbyBuffer, DWORD dwBytes, DWORD* pdwBytesRead,
                            DWORD* pdwErrorCode) override;
    STDMETHODIMP StopScan(DWORD hSession, DWORD* pdwErrorCode) override;

    // VorelRestFeeder.cpp
    STDMETHODIMP ADFIsReady(DWORD hSession, BYTE* pbIsReady, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetADFOptions(DWORD hSession, DWORD dwADFOptionsSelected, DWORD* pdwErrorCode) override;
    STDMETHODIMP ADF2PaperFeed(DWORD hSession, DWORD* pdwLength, DWORD* pdwErrorCode) override;
    STDMETHODIMP ADFStartJob(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP ADFEndJob(DWORD hSession, DWORD* pdwErrorCode) override;

    // VorelRestEvents.cpp
    STDMETHODIMP GetHWPropString(DWORD hSession, LPWSTR pszTagString, LPWSTR* ppszString, DWORD* pdwErrorCode) override;
    STDMETHODIMP GetHWPropValue(DWORD hSession, LPWSTR pszTagString, DWORD* pdwValue, DWORD* pdwErrorCode) override;
    STDMETHODIMP SendAppEvent(DWORD dwSession, VOREL_EVENT event, DWORD* pdwErrorCode) override;
    STDMETHODIMP SubscribeDriverEvents(DWORD dwSession, IEventCallback* pIEvent, VOREL_EVENT events,
                                       DWORD* pdwErrorCode) override;
    STDMETHODIMP UnsubscribeDriverEvents(DWORD dwSession, VOREL_EVENT events, DWORD* pdwErrorCode) override;
    STDMETHODIMP StiInitialize(LPWSTR pszDevName, DWORD dwDevIOType, DWORD dwStiCapabilities, void* hParametersKey,
                               DWORD* pdwErrorCode) override;
    STDMETHODIMP GetNumStiEvents(DWORD* pdwNumEvents) override;
    STDMETHODIMP GetStiEventInfo(DWORD dwEventIndex, STI_EVENT_INFO* pEventInfo) override;
    STDMETHODIMP SetStiEventHandle(void* hEvent) override;
    STDMETHODIMP GetStiEventGuid(GUID* pEventGUID) override;
    STDMETHODIMP EnableStiEventMonitoring() override;
    STDMETHODIMP DisableStiEventMonitoring(LONG IsDeviceDisconnected) override;

    // VorelRest.cpp: what this device has no use for.
    STDMETHODIMP GetLampStatus(DWORD hSession, BYTE* pbLampOn, DWORD* pdwErrorCode) override;
    STDMETHODIMP LampOn(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP LampOff(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP InitializeScanner(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP ResetScanner(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetGammaTable(DWORD hSession, DWORD uSz, BYTE* pbyRed, BYTE* pbyGreen, BYTE* pbyBlue,
                               DWORD* pdwErrorCode) override;
    STDMETHODIMP GetLampInstantWarmupState(DWORD hSession, BYTE* pbyState, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetLampInstantWarmupState(DWORD hSession, BYTE byState, DWORD* pdwErrorCode) override;
    STDMETHODIMP ADFPaperFeed(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP ADFEjectMedia(DWORD hSession, DWORD* pdwErrorCode) override;
    STDMETHODIMP GetHWDuplexToggleState(DWORD hSession, BYTE* pbyState, DWORD* pdwErrorCode) override;
    STDMETHODIMP SetHWDuplexToggleState(DWORD hSession, BYTE byState, DWORD* pdwErrorCode) override;

    void MapHResultToScannerError(HRESULT hr, DWORD* pdwErrorCode) const;

protected:
    // Each may be null. They stay the caller's, who calls CloseOwnSessions before destroying them.
    void SetDriverObjects(CLog2* log, XVRestScan::IRestScan2* restScan, CBaseStiHandler* stiHandler);

    // Closes what the front end opened through this object and left open.
    void CloseOwnSessions();

private:
    // The frames of the methods. Each makes the checks of the one before it and one more, and then runs the body,
    // whose result becomes the call's; no exception leaves them.

    // There is a place for the error code, which is cleared.
    template <typename Body>
    static HRESULT Checked(CHRESULT2& call, Body body)
    {
        if (!call.ErrorCode())
            return call = E_POINTER;
        *call.ErrorCode() = TERR_NONE;
        return call.Run(body);
    }

    // The handle is that of an open session. The body takes the session.
    template <typename Body>
    static HRESULT InSession(CHRESULT2& call, Body body)
    {
        return Checked(call, [&]() -> HRESULT {
            const Session::Ptr session = Session::FindSessionByHandle(call.Session());
            return session ? body(session) : call.Fail(TERR_INVALID_SESSION);
        });
    }

    // The caller holds the scanner lock. The body takes the session's state.
    template <typename Body>
    static HRESULT AsLockHolder(CHRESULT2& call, Body body)
    {
        return InSession(call, [&](const Session::Ptr& session) -> HRESULT {
            return session->m_Lock.IsLockedByCaller() ? body(session->m_State) : call.Fail(TERR_SCANNER_NOT_LOCKED);
        });
    }

    // It is this call's turn.
    template <typename Body>
    HRESULT Locked(CHRESULT2& call, Body body)
    {
        // A caller that will be refused should not wait for a page first; but while it waits, the session may close.
        return AsLockHolder(call, [&](SessionState&) {
            const CAutoCriticalSection turn(m_csCalls);
            return AsLockHolder(call, body);
        });
    }

    // There is a place for the answer, which is zeroed even if the session is then refused.
    template <typename Answer, typename Body>
    HRESULT Query(CHRESULT2& call, Answer* answer, Body body)
    {
        if (!answer || !call.ErrorCode())
            return call = E_POINTER;
        std::memset(static_cast<void*>(answer), 0, sizeof(Answer));
        return Locked(call, body);
    }

    HRESULT JoinSession(CHRESULT2& call, const std::wstring& index, DWORD devIOType, DWORD& handle);
    HRESULT SetUpDevice(CHRESULT2& call, const std::wstring& index, SessionState& state);
    HRESULT ReadDeviceKey(const CHRESULT2& call, const std::wstring& index);
    HRESULT InitScanSession();
    void LeaveSession(const CHRESULT2& call, const Session::Ptr& session);
    void TearDownDevice(const CHRESULT2& call, SessionState& state);
    static bool IsValidStiIndex(const CHRESULT2& call, const std::wstring& deviceId);
    bool FindMatchingIndex(const std::wstring& deviceId, std::wstring& index) const;
    HRESULT GatherDeviceParameters(HKEY deviceKey);
    HRESULT InitForRestScan(HKEY deviceKey);

    HRESULT ADFCaps(DWORD hSession, DWORD* pdwErrorCode);
    HRESULT GatherAdfInfo(const CHRESULT2& call, ADF_INFO& info);

    HRESULT SendRestParams(const SessionState& state);

    HRESULT StartPage(CHRESULT2& call, SessionState& state);
    HRESULT StoreBackSide(CHRESULT2& call, SessionState& state);
    HRESULT ReadBackSide(CHRESULT2& call, std::span<BYTE> chunk, DWORD& linesLeft);
    HRESULT ReadLines(CHRESULT2& call, SessionState& state, std::span<BYTE> buffer, DWORD& bytesRead);
    HRESULT CopyBackSideLines(CHRESULT2& call, const SessionState& state, DWORD lineBytes, BYTE* buffer, DWORD& lines);
    HRESULT ReadDeviceLines(CHRESULT2& call, DWORD lineBytes, BYTE* buffer, DWORD& lines, bool& dataEnded);
    HRESULT EndPlatenRead(CHRESULT2& call, const SessionState& state, std::span<BYTE> rest, DWORD lines,
                          bool belowWanted, bool dataEnded);
    HRESULT LookForTheEndOfData(DWORD lineBytes, std::span<BYTE> scratch);
    HRESULT StopDevicePage(const CHRESULT2& call, const SessionState& state);
    HRESULT HoldScanJob();
    void ReleaseScanJob();
    void ForgetPage();

    HRESULT GetFrontPanelSettings(std::wstring& shortcut);
    HRESULT ReadFrontPanel(const CHRESULT2& call, XVDeviceModel::IWalkupScan& walkupScan, std::wstring& shortcut);
    HRESULT GetFlowState(DWORD& flowState);

    template <typename Forward>
    HRESULT ForwardToStiHandler(const wchar_t* name, Forward forward);

    CLog2* m_pLog = nullptr;
    XVRestScan::IRestScan2* m_pRestScan = nullptr;
    CBaseStiHandler* m_pStiHandler = nullptr;
    std::atomic<bool> m_bCancelReceived = false;

    CCriticalSection2 m_csCalls; // guards what follows
    std::wstring m_wstrFriendlyName;
    std::wstring m_wstrCreateFileName;
    std::wstring m_wstrProductFolder;
    bool m_bAdfCapsRead = false;
    bool m_bSinglePageFlow = false;

    XVDeviceModel::IScanJob* m_pScanJob = nullptr; // the scan session's, held for the page
    bool m_bPageOpen = false;
    bool m_bAdfScan = false;
    bool m_bBackSide = true;
    std::unique_ptr<BYTE[]> m_pBacksideBuffer; // the side, turned, at its end
    size_t m_backsideBytes = 0;
    DWORD m_backsideError = TERR_NONE;

    DWORD m_dwFrontPanelDuplex = 0;
    DWORD m_dwFrontPanelScanCaps = 0;
    DWORD m_dwFrontPanelUserTimeout = 0;
};
