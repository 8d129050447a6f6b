#include "driver/BaseStiHandler.h"

#include "driver/ValueNames.h"
#include "winapi/Com.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/Thread.h"

#include <winioctl.h>

// After winioctl.h, which it needs and does not include.
#include <usbscan.h>

#include <algorithm>

using namespace XVWinApi;

namespace {

constexpr int kAttempts = 50;
constexpr DWORD kRetryPauseMs = 100;
constexpr DWORD kPauseAfterEventMs = 1000;
constexpr unsigned kLargestInterruptPacket = 0x8000;
constexpr BYTE kEndpointNumberBits = 0x0F;

constexpr ValueName kPipeTypes[] = {
    {USBSCAN_PIPE_CONTROL, L"CONTROL"},
    {USBSCAN_PIPE_ISOCHRONOUS, L"ISOCHRONOUS"},
    {USBSCAN_PIPE_BULK, L"BULK"},
    {USBSCAN_PIPE_INTERRUPT, L"INTERRUPT"},
};

UniqueFile OpenPort(const std::wstring& name, DWORD flags)
{
    return UniqueFile(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | flags, nullptr));
}

template <typename Record>
bool QueryDevice(HANDLE device, DWORD control, Record& record)
{
    DWORD returned = 0;
    return ::DeviceIoControl(device, control, nullptr, 0, &record, sizeof(record), &returned, nullptr);
}

bool HasInterruptPipe(const CHRESULT2& call, HANDLE device)
{
    USBSCAN_PIPE_CONFIGURATION configuration{};
    if (!QueryDevice(device, IOCTL_GET_PIPE_CONFIGURATION, configuration))
        return false;

    bool found = false;
    for (const auto& pipe :
         std::span(configuration.PipeInfo, std::min<ULONG>(configuration.NumberOfPipes, MAX_NUM_PIPES))) {
        if (const wchar_t* type = FindName(kPipeTypes, pipe.PipeType))
            call.TraceNamed(L"%s PipeType = %s", type);
        call.TraceNamed(L"%s Endpoint direction = %s", pipe.EndpointAddress & BULKIN_FLAG ? L"IN" : L"OUT");
        call.TraceNamed(L"%s Endpoint number = %d", pipe.EndpointAddress & kEndpointNumberBits);
        call.TraceNamed(L"%s Maximum packet size = %d", pipe.MaximumPacketSize);
        call.TraceNamed(L"%s Polling interval = %d", pipe.Interval);
        found = found || pipe.PipeType == USBSCAN_PIPE_INTERRUPT;
    }
    return found;
}

} // namespace

CBaseStiHandler::~CBaseStiHandler()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::~CBaseStiHandler");
    if (const HRESULT hr = CBaseStiHandler::DisableStiEventMonitoring(FALSE); FAILED(hr))
        call.TraceNamed(L"%s Error!. DisableStiEventMonitoring(FALSE) returns hResult=0x%x", hr);
    CBaseStiHandler::SetStiEventHandle(nullptr);
}

HRESULT CBaseStiHandler::StiInitialize(LPCWSTR portName, DWORD devIOType, DWORD stiCapabilities, HKEY, DWORD* errorCode)
{
    CHRESULT2 call(m_pLog, L"CBaseStiHandler::StiInitialize", 0, errorCode);
    if (!portName)
        return call = E_POINTER;

    // A running thread uses the port name, the buffer and the events that are about to be replaced.
    const CAutoCriticalSection lock(m_csControl);
    const bool monitoring = static_cast<bool>(m_hUsbEventThread);
    if (monitoring)
        StopUsbEventThread();

    m_strPortName = portName;
    m_dwStiCapabilities = stiCapabilities;
    m_bUsbEventsReady = false;
    if (!(m_dwStiCapabilities & T_STI_NOTIFICATIONS) || devIOType != T_DEVICE_IO_USB)
        return call;

    GetUsbPipeInformation();
    if (m_dwUsbInterruptPacketSize == 0)
        return call;
    DWORD events = 0;
    call = GetNumStiEvents(&events);
    m_bUsbEventsReady = events > 0 && InitForUsbEventThread();
    if (monitoring && m_bUsbEventsReady)
        StartUsbEventThread();
    return call;
}

HRESULT CBaseStiHandler::GetNumStiEvents(DWORD* count)
{
    CHRESULT2 call(m_pLog, L"CBaseStiHandler::GetNumStiEvents");
    if (!count)
        return call = E_POINTER;
    *count = 0;
    return call;
}

HRESULT CBaseStiHandler::GetStiEventInfo(DWORD, STI_EVENT_INFO* info)
{
    CHRESULT2 call(m_pLog, L"CBaseStiHandler::GetStiEventInfo");
    return call = info ? E_NOTIMPL : E_POINTER;
}

HRESULT CBaseStiHandler::SetStiEventHandle(HANDLE event)
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::SetStiEventHandle");
    call.TraceNamed(L"%s hEvent=0x%x", HandleToULong(event));
    const CAutoCriticalSection lock(m_csEvents);
    m_hStiEvent = event;
    return call;
}

HRESULT CBaseStiHandler::GetStiEventGuid(GUID* guid)
{
    CHRESULT2 call(m_pLog, L"CBaseStiHandler::GetStiEventGuid");
    if (!guid)
        return call = E_POINTER;
    const CAutoCriticalSection lock(m_csEvents);
    *guid = std::exchange(m_lastEventGuid, GUID_NULL);
    return call;
}

HRESULT CBaseStiHandler::EnableStiEventMonitoring()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::EnableStiEventMonitoring");
    const CAutoCriticalSection lock(m_csControl);
    m_IsDeviceDisconnected = FALSE;
    if (m_bUsbEventsReady)
        StartUsbEventThread();
    return call;
}

HRESULT CBaseStiHandler::DisableStiEventMonitoring(BOOL disconnected)
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::DisableStiEventMonitoring");
    const CAutoCriticalSection lock(m_csControl);
    m_IsDeviceDisconnected = disconnected;
    call.TraceNamed(L"%s m_IsDeviceDisconnected=%d", disconnected);
    if (m_bUsbEventsReady)
        StopUsbEventThread();
    return call;
}

void CBaseStiHandler::MapUsbInterruptToEventGuid(const BYTE*, DWORD, GUID* guid)
{
    *guid = GUID_NULL;
}

void CBaseStiHandler::GetUsbPipeInformation()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::GetUsbPipeInformation");
    const UniqueFile device = OpenPort(m_strPortName, 0);
    if (!device) {
        call.TraceNamed(L"%s Failed to open device: %s", m_strPortName);
        return;
    }

    CHANNEL_INFO channels{};
    if (!HasInterruptPipe(call, device.get()) || !QueryDevice(device.get(), IOCTL_GET_CHANNEL_ALIGN_RQST, channels))
        return;
    call.TraceNamed(L"%s Interrupt Pipe max packet size = %d bytes", channels.EventChannelSize);
    call.TraceNamed(L"%s Bulk IN Pipe max packet size = %d bytes", channels.uReadDataAlignment);
    call.TraceNamed(L"%s Bulk OUT Pipe max packet size = %d bytes", channels.uWriteDataAlignment);
    if (channels.EventChannelSize <= kLargestInterruptPacket)
        m_dwUsbInterruptPacketSize = channels.EventChannelSize;
}

bool CBaseStiHandler::InitForUsbEventThread()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::InitForUsbEventThread");
    if (m_dwUsbInterruptBlockSize < m_dwUsbInterruptPacketSize) {
        m_dwUsbInterruptBlockSize = m_dwUsbInterruptPacketSize;
        call.TraceNamed(L"%s: m_dwUsbInterruptBlockSize = %d bytes", m_dwUsbInterruptBlockSize);
    }
    try {
        m_pInterruptBuffer.resize(m_dwUsbInterruptBlockSize + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }

    m_hUsbEventThreadIO = MakeManualResetEvent();
    if (!m_hUsbEventThreadIO) {
        call.TraceNamed(L"%s CreateEvent failed for m_hUsbEventThreadIO, GetLastError=%d", ::GetLastError());
        return false;
    }
    m_hUsbEventThreadShutdown = MakeManualResetEvent();
    if (!m_hUsbEventThreadShutdown) {
        call.TraceNamed(L"%s CreateEvent failed for m_hUsbEventThreadShutdown, GetLastError=%d", ::GetLastError());
        return false;
    }
    return true;
}

void CBaseStiHandler::StartUsbEventThread()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::StartUsbEventThread");
    if (m_hUsbEventThread) {
        call.TraceNamed(L"%s: thread already started.");
        return;
    }
    call.TraceNamed(L"%s: starting thread...");
    m_hUsbEventThread = StartThread([this] { MonitorUsbInterrupts(); });
}

void CBaseStiHandler::StopUsbEventThread()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::StopUsbEventThread");
    if (!m_hUsbEventThread) {
        call.TraceNamed(L"%s: thread already stopped.");
        return;
    }
    call.TraceNamed(L"%s: stopping thread...");
    ::SetEvent(m_hUsbEventThreadShutdown.get());
    ::WaitForSingleObject(m_hUsbEventThread.get(), INFINITE);
    m_hUsbEventThread.reset();
    ::ResetEvent(m_hUsbEventThreadShutdown.get());
    call.TraceNamed(L"%s: stopped thread.");
}

bool CBaseStiHandler::Pause(DWORD milliseconds) const
{
    return g_pKernelApi->WaitForSingleObject(m_hUsbEventThreadShutdown.get(), milliseconds) == WAIT_TIMEOUT;
}

void CBaseStiHandler::MonitorUsbInterrupts()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::MonitorUsbInterrupts");
    // The device's documents are parsed through COM.
    const CComApartment apartment(COINIT_MULTITHREADED);
    const ScopeExit closePipe([&] {
        m_hUsbPipe.reset();
        call.TraceNamed(L"%s exiting.");
    });
    if (!OpenUsbInterruptPipe() || !UsbEventThreadInitAfterDeviceOpen())
        return;

    for (DWORD length = 0; ReadInterruptBlock(length);) {
        GUID guid = GUID_NULL;
        if (length > 0)
            MapUsbInterruptToEventGuid(m_pInterruptBuffer.data(), length, &guid);
        if (guid != GUID_NULL) {
            SignalEvent(guid);
            Pause(kPauseAfterEventMs);
        }
    }
    UsbEventThreadDeinitBeforeDeviceClose();
}

void CBaseStiHandler::SignalEvent(const GUID& guid)
{
    const CAutoCriticalSection lock(m_csEvents);
    m_lastEventGuid = guid;
    if (m_hStiEvent)
        ::SetEvent(m_hStiEvent);
}

bool CBaseStiHandler::OpenUsbInterruptPipe()
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::OpenUsbInterruptPipe");
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        call.TraceNamed(L"%s Attempt %d to open device", attempt);
        if (!Pause(0)) {
            call.TraceNamed(L"%s Shutdown detected. Exiting.");
            return false;
        }
        m_hUsbPipe = OpenPort(m_strPortName, FILE_FLAG_OVERLAPPED);
        if (m_hUsbPipe) {
            call.TraceNamed(L"%s Successfully opened device: %s", m_strPortName);
            return true;
        }
        Pause(kRetryPauseMs);
    }
    call.TraceNamed(L"%s Failed to open device: %s", m_strPortName);
    return false;
}

// A packet that is not full ends its block.
bool CBaseStiHandler::ReadInterruptBlock(DWORD& length)
{
    length = 0;
    DWORD received = 0;
    do {
        const DWORD room = std::min(m_dwUsbInterruptPacketSize, m_dwUsbInterruptBlockSize - length);
        if (!GetUsbInterruptPacket({m_pInterruptBuffer.data() + length, room}, received, length == 0))
            return false;
        length += received;
    } while (received >= m_dwUsbInterruptPacketSize && length < m_dwUsbInterruptBlockSize);
    return true;
}

bool CBaseStiHandler::GetUsbInterruptPacket(std::span<BYTE> buffer, DWORD& received, bool first)
{
    const CHRESULT2 call(m_pLog, L"CBaseStiHandler::GetUsbInterruptPacket");
    for (int attempt = 1; attempt <= (first ? kAttempts : 1); ++attempt) {
        call.TraceNamed(L"%s Attempt %d to call DeviceIoControl", attempt);
        const Attempt outcome = AwaitPacket(call, buffer, received);
        if (outcome != Attempt::Failed || !Pause(kRetryPauseMs))
            return outcome == Attempt::Received;
    }
    return false;
}

CBaseStiHandler::Attempt CBaseStiHandler::AwaitPacket(const CHRESULT2& call, std::span<BYTE> buffer, DWORD& received)
{
    const auto wanted = static_cast<DWORD>(buffer.size());
    OVERLAPPED request{};
    request.hEvent = m_hUsbEventThreadIO.get();
    if (!::DeviceIoControl(m_hUsbPipe.get(), IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer.data(), wanted, &received,
                           &request) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        call.TraceNamed(L"%s DeviceIoControl failed: LastError=%d", ::GetLastError());
        return Attempt::Failed;
    }
    const ScopeExit resetEvent([&] { ::ResetEvent(request.hEvent); });

    const HANDLE events[] = {m_hUsbEventThreadShutdown.get(), request.hEvent};
    const DWORD outcome = ::WaitForMultipleObjects(ARRAYSIZE(events), events, FALSE, INFINITE);
    if (outcome == WAIT_OBJECT_0 + 1) {
        if (!::GetOverlappedResult(m_hUsbPipe.get(), &request, &received, TRUE)) {
            call.TraceNamed(L"%s GetOverlappedResult failed: LastError=%d", ::GetLastError());
            return Attempt::Failed;
        }
        call.TraceNamed(L"%s BytesReq=%d, BytesReceived=%d", wanted, received);
        return Attempt::Received;
    }

    if (outcome == WAIT_OBJECT_0)
        call.TraceNamed(L"%s Shutdown detected.");
    else
        call.TraceNamed(L"%s WaitForMultipleObjects failed: RetVal=%d LastError=%d", outcome, ::GetLastError());
    // The system writes to the record and the buffer until the request has ended, cancelled or not.
    ::CancelIo(m_hUsbPipe.get());
    ::GetOverlappedResult(m_hUsbPipe.get(), &request, &received, TRUE);
    return outcome == WAIT_OBJECT_0 ? Attempt::ShutDown : Attempt::Failed;
}
