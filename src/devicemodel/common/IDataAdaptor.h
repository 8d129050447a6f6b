#pragma once

#include "utils/Disposable.h"
#include "utils/Progress.h"

#include <windows.h>

namespace XVDeviceModel {

// The object through which a service turns the device's documents into values.
class IDataAdaptor : public virtual IDisposable {
public:
    // Learns from the device's discovery tree which resources it offers, and where.
    virtual HRESULT Initialize(XVUtils::IProgress* progress) = 0;
    virtual HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) = 0;
    virtual HRESULT CloseSession() = 0;
};

} // namespace XVDeviceModel
