#pragma once

#include "driver/BaseStiHandler.h"
#include "driver/RestScan2.h"

namespace XVRestScan {

// The still-image handler of this device. Its events come from the device's registry key. While it listens, the
// computer is a destination at the front panel, and an interrupt is the cue to ask the device what happened.
class CRestStiHandler final : public CBaseStiHandler {
public:
    // The scan session must outlive the handler.
    CRestStiHandler(CLog2* log, CRestScan2* restScan) : CBaseStiHandler(log), m_pRestScan(restScan) {}
    ~CRestStiHandler() override;

    HRESULT StiInitialize(LPCWSTR portName, DWORD devIOType, DWORD stiCapabilities, HKEY parametersKey,
                          DWORD* errorCode) override;
    HRESULT GetNumStiEvents(DWORD* count) override;
    HRESULT GetStiEventInfo(DWORD index, STI_EVENT_INFO* info) override;

private:
    void MapUsbInterruptToEventGuid(const BYTE* data, DWORD length, GUID* guid) override;
    bool UsbEventThreadInitAfterDeviceOpen() override;
    void UsbEventThreadDeinitBeforeDeviceClose() override;

    HRESULT AskDevice(const std::function<HRESULT()>& exchange) const;
    void LoadEvents(HKEY parametersKey);
    void LoadEventInfo(HKEY eventsKey, STI_EVENT_INFO& event);

    std::vector<STI_EVENT_INFO> m_events; // under m_csEvents; the first is the scan event
    CRestScan2* const m_pRestScan;

    // The thread's own.
    XVDeviceModel::IWalkupScan* m_pWalkupScan = nullptr;
    bool m_bSubscribed = false;
};

} // namespace XVRestScan
