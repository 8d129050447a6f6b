#pragma once

#include "iostack/IDeviceConnection.h"

namespace XVIOStack {

// Has no state, so any thread may call.
class CIOFactory {
public:
    // The connection that suits the device's connection type, bound to the device, with one reference for the caller;
    // null on failure. The device record must outlive it.
    static IDeviceConnection* CreateDeviceConnection(XVDeviceManager::IDevice* device,
                                                     const std::vector<XVDeviceManager::FunctionType>& functionTypes);
};

} // namespace XVIOStack
