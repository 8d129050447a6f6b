#pragma once

#include "devicemanager/discovery/DiscoveryLib.h"

namespace XVDeviceManager {

HRESULT MapDiscoveryCode(XVDiscovery::DiscoveryCode code);

// The frame of a search, from starting the discovery library to stopping it. The derived class hears the events.
class CDiscoveryClient : public XVDiscovery::IDiscoveryClient {
public:
    class CSearchFunction {
    public:
        virtual HRESULT operator()(XVDiscovery::IDiscoveryServer* server) const = 0;

    protected:
        ~CSearchFunction() = default;
    };

    // Returns after the search's last event.
    HRESULT SearchForDevices(const CSearchFunction& search);
};

} // namespace XVDeviceManager
