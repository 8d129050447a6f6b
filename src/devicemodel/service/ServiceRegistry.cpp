#include "devicemodel/service/ServiceRegistry.h"

#include "devicemodel/common/Results.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(ServiceModelLib);

namespace XVDeviceModel {

CServiceRegistry& CServiceRegistry::Instance()
{
    static CServiceRegistry registry;
    return registry;
}

HRESULT CServiceRegistry::Register(EServiceType serviceType, IServiceFactory* factory)
{
    if (!factory)
        return E_INVALIDARG;
    m_factories[serviceType] = XVUtils::DisposablePtr<IServiceFactory>(factory);
    return S_OK;
}

HRESULT CServiceRegistry::GetServiceFactory(EServiceType serviceType, IServiceFactory** factory) const
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!factory, E_INVALIDARG);
    *factory = nullptr;
    const auto entry = m_factories.find(serviceType);
    XV_RETURN_IF(entry == m_factories.end(), E_SM_SERVICETYPEUNKNOWN);
    XV_RETURN(entry->second ? entry->second->QueryInterface(factory) : E_POINTER);
}

} // namespace XVDeviceModel
