#pragma once

#include "devicemodel/common/Results.h"
#include "devicemodel/service/ServiceRegistry.h"

#include <new>

namespace XVDeviceModel {

template <class Service>
class CServiceFactory final : public XVUtils::TDisposable<IServiceFactory> {
public:
    HRESULT CreateService(IServiceModelBase** service) override
    {
        if (!service)
            return E_INVALIDARG;
        *service = nullptr;
        try {
            return SUCCEEDED(XVUtils::MakeDisposable<Service>()->QueryInterface(service)) ? S_OK
                                                                                          : E_SM_SERVICECREATEFAILED;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
};

} // namespace XVDeviceModel
