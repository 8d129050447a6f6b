#pragma once

#include "devicemodel/common/IDataAdaptor.h"
#include "devicemodel/common/IXmlDocumentCache.h"

namespace XVDeviceModel {

// What every service's data adaptor has in common.
class CDataAdaptorImpl : public XVUtils::TDisposable<IDataAdaptor> {
public:
    // Keeps a reference on both; either may be null. The companion is only kept alive.
    CDataAdaptorImpl(IXmlDocumentCache* cache, IDisposable* companion);

    HRESULT Initialize(XVUtils::IProgress* progress) override;
    HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) override;
    HRESULT CloseSession() override;

protected:
    XVUtils::DisposablePtr<IXmlDocumentCache> m_pIXmlDocumentCache;

private:
    XVUtils::DisposablePtr<IDisposable> m_companion;
};

} // namespace XVDeviceModel
