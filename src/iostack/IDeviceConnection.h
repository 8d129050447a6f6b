#pragma once

#include "devicemanager/IDevice.h"
#include "iostack/IOResults.h"
#include "utils/Disposable.h"
#include "utils/Progress.h"

#include <vector>

namespace XVIOStack {

class CHTTPClient;
class IHTTPNavigateParams;

// The byte channel to one device. Any thread may call it. A progress object may always be null, and times are in
// milliseconds.
class IDeviceConnection : public virtual IDisposable {
public:
    virtual ~IDeviceConnection() = default;

    // A connection of the same kind, bound like this one, with one reference for the caller; null on failure.
    virtual IDeviceConnection* Clone() = 0;

    // `deviceConnection` is false for the target of a redirection.
    virtual HRESULT Initialize(const wchar_t* address, bool deviceConnection) = 0;
    // The function types are in order of preference. The device record must outlive the connection.
    virtual HRESULT Initialize(XVDeviceManager::IDevice* device,
                               const std::vector<XVDeviceManager::FunctionType>& functionTypes) = 0;
    virtual HRESULT Initialize(const wchar_t* address) = 0;

    // An HTTP-capable connection runs whole exchanges in Navigate; any other only moves bytes.
    virtual bool IsHTTPCapable() = 0;
    virtual HRESULT Navigate(IHTTPNavigateParams* params, CHTTPClient* client, XVUtils::IProgress* progress) = 0;

    // Opens nest: each successful Open needs one Close.
    virtual HRESULT Open(XVUtils::IProgress* progress) = 0;
    virtual bool IsOpen() = 0;
    virtual HRESULT Close() = 0;

    // Recursive locks that keep the bytes of one message together. Read and Write do not take them. Whoever needs
    // both takes the read lock first.
    virtual void LockRead() = 0;
    virtual void UnlockRead() = 0;
    virtual void LockWrite() = 0;
    virtual void UnlockWrite() = 0;

    // One transfer, which may move fewer bytes than asked for, and may have moved some although it was cancelled.
    virtual HRESULT Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress) = 0;
    virtual HRESULT Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* progress) = 0;

    virtual bool IsLocalConnection() = 0;

    // Each is null when the connection has no such text. A text stays valid when Open changes the address.
    virtual const wchar_t* GetAddress() = 0;
    virtual const wchar_t* GetPort() = 0;
    virtual const wchar_t* GetServiceAddress() = 0;

    virtual DWORD GetOpenTimeout() = 0;
    virtual void SetOpenTimeout(DWORD milliseconds) = 0;
    virtual DWORD GetReadTimeout() = 0;
    virtual void SetReadTimeout(DWORD milliseconds) = 0;
    virtual DWORD GetWriteTimeout() = 0;
    virtual void SetWriteTimeout(DWORD milliseconds) = 0;

    // The longest that a transfer waits before it asks its progress object whether to go on.
    virtual DWORD GetReadWaitInterval() = 0;
    virtual void SetReadWaitInterval(DWORD milliseconds) = 0;
    virtual DWORD GetWriteWaitInterval() = 0;
    virtual void SetWriteWaitInterval(DWORD milliseconds) = 0;

    // Operations of our own stand behind the fixed order above, so that no slot of it moves.

    // The holder of the read lock is stalled while it cannot go on because nobody takes what it has read. Whoever
    // should take it may be the very thread that asks for the lock, so this way of asking gives up, with false.
    virtual bool LockReadUnlessStalled() = 0;
    virtual void SetReaderStalled(bool stalled) = 0;

    // After bytes that no good exchange would bring, the channel cannot be trusted to be in step any more. Whatever it
    // still holds is left behind: the next Open starts it anew, where the connection can.
    virtual void MarkBroken() = 0;
};

} // namespace XVIOStack
