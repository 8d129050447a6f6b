#pragma once

#include "iostack/IOCommon.h"

#include <array>

namespace XVIOStack {

// The connection to one USB interface of a device. Bound to a device record, it owns that interface's channel, against
// every other connection of any process, for as long as it is open. Callers serialise their reads with the read lock.
class CIOUSB : public CIOCommon {
public:
    CIOUSB();
    ~CIOUSB() override;

    IDeviceConnection* Clone() override;
    HRESULT Initialize(const wchar_t* address, bool deviceConnection) override;
    HRESULT Initialize(XVDeviceManager::IDevice* device,
                       const std::vector<XVDeviceManager::FunctionType>& functionTypes) override;
    HRESULT Initialize(const wchar_t* address) override;

    bool IsHTTPCapable() override { return false; }
    HRESULT Navigate(IHTTPNavigateParams*, CHTTPClient*, XVUtils::IProgress*) override { return IOError_Fail; }

    HRESULT Open(XVUtils::IProgress* progress) override;
    // False from a hard I/O error until the next Open, which opens the device anew.
    bool IsOpen() override;
    HRESULT Close() override;

    HRESULT Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress) override;

    bool IsLocalConnection() override { return true; }
    const wchar_t* GetAddress() override;
    const wchar_t* GetPort() override;
    const wchar_t* GetServiceAddress() override;

private:
    // The read-ahead through which small reads of a USB printer interface are served.
    struct ShadowBuffer {
        static constexpr DWORD kCapacity = 2048;

        void Reset() { readPosition = fillLevel = 0; }
        DWORD Pending() const { return fillLevel > readPosition ? fillLevel - readPosition : 0; }
        DWORD CopyData(BYTE* destination, DWORD destinationSize);

        std::array<BYTE, kCapacity> data{};
        bool active = false;
        DWORD readPosition = 0;
        DWORD fillLevel = 0;
    };

    HRESULT Init(const wchar_t* path);
    void Cleanup();

    HRESULT OpenDevice(XVUtils::CProgressAggregator& steps);
    XVWinApi::UniqueFile OpenDevicePath() const;
    HRESULT LockChannel(XVDeviceManager::IDeviceFunction** function);
    HRESULT TryFunction(const XVDeviceManager::IDeviceFunction& function);
    HRESULT LockChannelObject(const std::wstring& name);
    void UnlockChannelObject();

    HRESULT FillShadowBuffer(XVUtils::IProgress* progress);

    // The device manager's; null when the connection is bound to a path.
    XVDeviceManager::IUSBDevice* m_device = nullptr;
    std::vector<XVDeviceManager::FunctionType> m_functionTypes;
    std::wstring m_devicePath;
    // Never waited on: whoever has created the named object owns the channel.
    XVWinApi::UniqueHandle m_channelEvent;
    std::atomic<bool> m_broken = false;
    ShadowBuffer m_shadow;
};

} // namespace XVIOStack
