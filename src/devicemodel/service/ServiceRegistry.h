#pragma once

#include "devicemodel/service/IServiceModelFactory.h"

#include <map>

namespace XVDeviceModel {

// Makes the services of one type, not yet initialised, with one reference for the caller.
class IServiceFactory : public virtual IDisposable {
public:
    virtual HRESULT CreateService(IServiceModelBase** service) = 0;
};

// The factory of each service type. It has no lock: static initialisers fill it, and afterwards it is only read.
class CServiceRegistry {
public:
    static CServiceRegistry& Instance();

    // Takes a reference, and gives back that of an earlier factory of the type.
    HRESULT Register(EServiceType serviceType, IServiceFactory* factory);
    // The caller owns one reference.
    HRESULT GetServiceFactory(EServiceType serviceType, IServiceFactory** factory) const;

private:
    std::map<EServiceType, XVUtils::DisposablePtr<IServiceFactory>> m_factories;
};

// Registers the scan service while the module is loaded.
class CServiceRegistrar {
public:
    CServiceRegistrar() noexcept;

    bool registered = false;
};

extern CServiceRegistrar g_ScanServiceRegistrar;

} // namespace XVDeviceModel
