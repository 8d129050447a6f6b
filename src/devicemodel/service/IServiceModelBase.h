#pragma once

#include "devicemanager/IDevice.h"
#include "utils/Disposable.h"

#include <string>
#include <vector>

namespace XVIOStack {
class IHTTPClient;
}

namespace XVUtils {
class IProgress;
}

namespace XVDeviceModel {

// The access to one service of one device. It does not lock: its holder serialises the calls.
class IServiceModelBase : public virtual IDisposable {
public:
    // Called once, by the service-model factory. The device record must outlive the service. An empty list keeps the
    // functions that the service needs by default. Leaves the session closed.
    virtual HRESULT Initialize(XVDeviceManager::IDevice* device, XVUtils::IProgress* progress,
                               std::vector<XVDeviceManager::FunctionType> functionTypes) = 0;

    // Holds the channel to the device open; without a session each exchange opens and closes it.
    virtual HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) = 0;
    virtual HRESULT CloseSession() = 0;

    // Neither adds a reference.
    virtual HRESULT GetDevice(XVDeviceManager::IDevice** device) = 0;
    virtual HRESULT GetHTTPClient(XVIOStack::IHTTPClient** client) = 0;

    virtual HRESULT GetFriendlyName(std::wstring& name) = 0;
    virtual HRESULT GetFunctionTypes(std::vector<XVDeviceManager::FunctionType>& functionTypes) = 0;
    virtual HRESULT PurgeXmlFileCache() = 0;
};

} // namespace XVDeviceModel
