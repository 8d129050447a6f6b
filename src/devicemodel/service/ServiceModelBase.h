#pragma once

#include "devicemodel/common/IDataAdaptor.h"
#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/common/IXmlFileCache.h"
#include "devicemodel/service/IServiceModelBase.h"
#include "iostack/IHTTPClient.h"

namespace XVDeviceModel {

// What every service is built from: the connection, the HTTP client, the two caches, the document factory and the
// data adaptor. Packed holds up to four functions that the service needs, four bits each, lowest first.
// The members are defined in ServiceModelBase.inl, which a service includes so that they log as its own source file.
template <class Interface, class Factory, class Adaptor, DWORD Packed>
class TServiceModelBase : public Interface {
public:
    TServiceModelBase();
    virtual ~TServiceModelBase();

    HRESULT Initialize(XVDeviceManager::IDevice* deviceRecord, XVUtils::IProgress* progress,
                       std::vector<XVDeviceManager::FunctionType> types) override;
    HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) override;
    HRESULT CloseSession() override;
    HRESULT GetDevice(XVDeviceManager::IDevice** deviceRecord) override;
    HRESULT GetHTTPClient(XVIOStack::IHTTPClient** client) override;
    HRESULT GetFriendlyName(std::wstring& name) override;
    HRESULT GetFunctionTypes(std::vector<XVDeviceManager::FunctionType>& types) override;
    HRESULT PurgeXmlFileCache() override;

protected:
    virtual HRESULT CreateXmlDocumentFactoryAggregator(IXmlDocumentFactory** factory);
    virtual HRESULT CreateDataAdaptor(IDataAdaptor** adaptor);

    XVDeviceManager::IDevice* device = nullptr;
    XVUtils::DisposablePtr<XVIOStack::IDeviceConnection> connection;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> httpClient;
    XVUtils::DisposablePtr<IDataAdaptor> dataAdaptor;
    XVUtils::DisposablePtr<IXmlFileCache> xmlFileCache;
    XVUtils::DisposablePtr<IXmlDocumentCache> xmlDocumentCache;
    XVUtils::DisposablePtr<IXmlDocumentFactory> documentFactory;
    XVUtils::DisposablePtr<Adaptor> scanDataAdaptor; // the same object as dataAdaptor

private:
    HRESULT Connect();
    HRESULT BuildDocumentAccess();
    HRESULT ReadResources(XVUtils::CProgressAggregator& steps);
    void Cleanup();

    XVDeviceManager::FunctionType friendlyNameFunction{};
    std::vector<XVDeviceManager::FunctionType> functionTypes;
};

} // namespace XVDeviceModel
