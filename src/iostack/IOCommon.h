#pragma once

#include "iostack/IDeviceConnection.h"
#include "iostack/TrafficTrace.h"
#include "winapi/CriticalSection.h"
#include "winapi/Handles.h"

#include <atomic>
#include <set>

namespace XVIOStack {

// What all connections share: the time-outs, the locks, and overlapped transfers on a device handle. A transfer has
// really ended when Read or Write returns, and one of each may run at the same time.
class CIOCommon : public XVUtils::TDisposable<IDeviceConnection> {
public:
    void LockRead() override;
    void UnlockRead() override;
    void LockWrite() override { m_writeLock.lock(); }
    void UnlockWrite() override { m_writeLock.unlock(); }
    bool LockReadUnlessStalled() override;
    void SetReaderStalled(bool stalled) override;
    void MarkBroken() override;

    HRESULT Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress) override;
    HRESULT Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress) override;

    bool IsLocalConnection() override;

    DWORD GetOpenTimeout() override;
    void SetOpenTimeout(DWORD milliseconds) override;
    DWORD GetReadTimeout() override;
    void SetReadTimeout(DWORD milliseconds) override;
    DWORD GetWriteTimeout() override;
    void SetWriteTimeout(DWORD milliseconds) override;
    DWORD GetReadWaitInterval() override;
    void SetReadWaitInterval(DWORD milliseconds) override;
    DWORD GetWriteWaitInterval() override;
    void SetWriteWaitInterval(DWORD milliseconds) override;

    virtual HRESULT MapDeviceManagerError(HRESULT deviceManagerResult);

protected:
    CIOCommon(DWORD openTimeout, DWORD readTimeout, DWORD writeTimeout);

    static const wchar_t* NullIfEmpty(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

    // The same for a text that Open may replace, under the open lock, while another thread is using it: this gives a
    // copy that lasts as long as the connection.
    const wchar_t* LastingText(const std::wstring& text);

    // The only way to change m_hIO. Gives the old handle, on which no transfer will be started any more.
    XVWinApi::UniqueFile ExchangeHandle(XVWinApi::UniqueFile handle);

    // Those of the types that the device has, in the same order.
    static std::vector<XVDeviceManager::FunctionType>
    OfferedFunctions(XVDeviceManager::IDevice& device, const std::vector<XVDeviceManager::FunctionType>& types);

    // The derived class keeps the count and the handle, which it opens for overlapped I/O, under the open lock.
    XVWinApi::CCriticalSection m_openLock;
    LONG m_lSessionCount = 0;
    XVWinApi::UniqueFile m_hIO;

    // When the derived class supplies it, it is signalled by a transfer that the handle refuses or fails.
    XVWinApi::UniqueHandle m_ioErrorEvent;

    CTrafficTrace m_readTrace;
    CTrafficTrace m_writeTrace;

private:
    class CTransfer;

    static constexpr DWORD kDefaultWaitInterval = 1000;

    std::atomic<DWORD> m_openTimeout;
    std::atomic<DWORD> m_readTimeout;
    std::atomic<DWORD> m_writeTimeout;
    std::atomic<DWORD> m_readWaitInterval = kDefaultWaitInterval;
    std::atomic<DWORD> m_writeWaitInterval = kDefaultWaitInterval;
    // A mutex, so that it can be waited for together with the event.
    const XVWinApi::UniqueHandle m_readLock;
    const XVWinApi::UniqueHandle m_readerStalled;
    XVWinApi::CCriticalSection m_writeLock;
    // Held while I/O is issued, never while it is awaited. The value of a closed handle soon names something else.
    XVWinApi::CCriticalSection m_handleLock;
    std::set<std::wstring> m_lastingTexts;
};

} // namespace XVIOStack
