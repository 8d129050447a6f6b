#pragma once

#include "driver/HResult2.h"
#include "winapi/Handles.h"

#include <atomic>
#include <span>
#include <vector>

// Listens to a USB scanner's interrupt pipe on a thread of its own, and signals the front end's event when a derived
// class recognises an interrupt. Any thread may call. The thread calls the virtual operations, so the destructor of a
// derived class must call DisableStiEventMonitoring before it does anything else.
class CBaseStiHandler {
public:
    // The trace may be null, and must outlive the handler otherwise.
    explicit CBaseStiHandler(CLog2* log) : m_pLog(log) {}
    CBaseStiHandler(const CBaseStiHandler&) = delete;
    CBaseStiHandler& operator=(const CBaseStiHandler&) = delete;
    virtual ~CBaseStiHandler();

    virtual HRESULT StiInitialize(LPCWSTR portName, DWORD devIOType, DWORD stiCapabilities, HKEY parametersKey,
                                  DWORD* errorCode);
    virtual HRESULT GetNumStiEvents(DWORD* count);
    virtual HRESULT GetStiEventInfo(DWORD index, STI_EVENT_INFO* info);

    // The event stays the caller's. Once this returns, the earlier one is no longer used.
    virtual HRESULT SetStiEventHandle(HANDLE event);

    // The event that was last signalled, once; GUID_NULL after that.
    virtual HRESULT GetStiEventGuid(GUID* guid);

    virtual HRESULT EnableStiEventMonitoring();

    // Returns when the thread has ended.
    virtual HRESULT DisableStiEventMonitoring(BOOL disconnected);

protected:
    // Called on the thread. The GUID is GUID_NULL for an interrupt that means nothing to the front end.
    virtual void MapUsbInterruptToEventGuid(const BYTE* data, DWORD length, GUID* guid);
    virtual bool UsbEventThreadInitAfterDeviceOpen() { return true; }
    virtual void UsbEventThreadDeinitBeforeDeviceClose() {}

    // Lets the thread wait. False, at once, when it has been told to end.
    bool Pause(DWORD milliseconds) const;

    CLog2* const m_pLog;
    std::atomic<BOOL> m_IsDeviceDisconnected = FALSE;
    CCriticalSection2 m_csEvents; // guards what the thread shares with the callers; never held over a wait

private:
    enum class Attempt { Received, Failed, ShutDown };

    void GetUsbPipeInformation();
    bool InitForUsbEventThread();
    void StartUsbEventThread();
    void StopUsbEventThread();

    void MonitorUsbInterrupts();
    bool OpenUsbInterruptPipe();
    bool ReadInterruptBlock(DWORD& length);
    bool GetUsbInterruptPacket(std::span<BYTE> buffer, DWORD& received, bool first);
    Attempt AwaitPacket(const CHRESULT2& call, std::span<BYTE> buffer, DWORD& received);
    void SignalEvent(const GUID& guid);

    // Guards what follows among the callers. The thread reads it freely: it changes only while there is no thread.
    CCriticalSection2 m_csControl;
    std::wstring m_strPortName;
    DWORD m_dwStiCapabilities = 0;
    DWORD m_dwUsbInterruptBlockSize = 0;
    DWORD m_dwUsbInterruptPacketSize = 0;
    bool m_bUsbEventsReady = false;
    XVWinApi::UniqueHandle m_hUsbEventThread;
    XVWinApi::UniqueHandle m_hUsbEventThreadIO;
    XVWinApi::UniqueHandle m_hUsbEventThreadShutdown;

    // The thread's own.
    XVWinApi::UniqueFile m_hUsbPipe;
    std::vector<BYTE> m_pInterruptBuffer;

    // Under m_csEvents.
    HANDLE m_hStiEvent = nullptr;
    GUID m_lastEventGuid{};
};
