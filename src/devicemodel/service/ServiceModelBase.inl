// The members of TServiceModelBase. To be included after XV_LOG_SOURCE_FILE.
#pragma once

#include "devicemodel/common/CachePaths.h"
#include "devicemodel/common/XmlDocumentCache.h"
#include "devicemodel/common/XmlFileCache.h"
#include "devicemodel/service/ServiceModelBase.h"
#include "iostack/HTTPClientFactory.h"
#include "iostack/IOFactory.h"
#include "logging/Log.h"
#include "winapi/ScopeExit.h"

namespace XVDeviceModel {

// For parts whose failed allocation has a result of its own: null when there is no memory.
template <class T, class... Arguments>
XVUtils::DisposablePtr<T> TryMakeDisposable(Arguments... arguments)
{
    try {
        return XVUtils::MakeDisposable<T>(arguments...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
TServiceModelBase<Interface, Factory, Adaptor, Packed>::TServiceModelBase()
{
    using namespace XVDeviceManager;
    constexpr unsigned kBitsPerType = 4;
    constexpr unsigned kMaxTypes = 4;

    for (unsigned i = 0; i < kMaxTypes; ++i) {
        const auto type = static_cast<FunctionType>((Packed >> (i * kBitsPerType)) % (1U << kBitsPerType));
        if (type < FunctionType_REST || type > FunctionType_Print)
            continue;
        // The REST function has no name that a user would know.
        if (functionTypes.empty())
            friendlyNameFunction = type == FunctionType_REST ? FunctionType_Print : type;
        functionTypes.push_back(type);
    }
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
TServiceModelBase<Interface, Factory, Adaptor, Packed>::~TServiceModelBase()
{
    Cleanup();
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT
TServiceModelBase<Interface, Factory, Adaptor, Packed>::Initialize(XVDeviceManager::IDevice* deviceRecord,
                                                                   XVUtils::IProgress* progress,
                                                                   std::vector<XVDeviceManager::FunctionType> types)
{
    XV_LOG_FUNCTION();

    XVUtils::CProgressAggregator steps(progress, 2);
    XV_RETURN_IF(!steps.SetProgress(0), Error_Cancelled);
    XV_RETURN_IF(!deviceRecord, E_INVALIDARG);

    device = deviceRecord;
    if (!types.empty())
        functionTypes = std::move(types);

    XVWinApi::ScopeExit cleanup([this] { Cleanup(); });
    try {
        XV_RETURN_IF(!device->HasAnyFunction(functionTypes), E_SM_FUNCTIONNOTSUPPORTED);
        XV_RETURN_IF_FAILED(Connect());
        XV_RETURN_IF_FAILED(BuildDocumentAccess());
        XV_RETURN_IF_FAILED(ReadResources(steps));
    }
    XV_CATCH_RETURN(E_FAIL)
    cleanup.Dismiss();
    XV_RETURN(S_OK);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::Connect()
{
    XV_LOG_INFO(1, L"Calling CIOFactory::CreateDeviceConnection (%s)", device->GetSerialNumber());
    *connection.put() = XVIOStack::CIOFactory::CreateDeviceConnection(device, functionTypes);
    XV_RETURN_IF(!connection, E_SM_CONNECTIONFAILED);

    *httpClient.put() = XVIOStack::CreateHTTPClient(connection.get());
    return httpClient ? S_OK : E_SM_HTTPCLIENTFAILED;
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::BuildDocumentAccess()
{
    auto fileCache = TryMakeDisposable<CXmlFileCache>();
    XV_RETURN_IF(!fileCache, E_SM_FILECACHEFAILED);
    // A USB device chooses its own serial number, and one that can name no folder of the cache (that Windows takes for
    // a device, such as CON or COM1, that would lead out of its folder, or that holds a character that no file name may
    // hold, such as SN:1234) costs the device only the disk. A network device with such an id is never installed.
    const std::wstring serialNumber = device->GetSerialNumber().c_str();
    if (device->GetConnectionType() == XVDeviceManager::ConnectionType_USB && !IsUsableAsFolderName(serialNumber))
        fileCache->KeepOffTheDisk();
    xmlFileCache = std::move(fileCache);
    XV_RETURN_IF_FAILED(xmlFileCache->Initialize(device->GetModelName().c_str(), serialNumber, connection.get(),
                                                 httpClient.get()));

    XV_RETURN_IF_FAILED(CreateXmlDocumentFactoryAggregator(documentFactory.put()));
    XV_FAIL_IF(FAILED(documentFactory->Initialize()), E_SM_FACTORYINITFAILED, L"Unable to initialize ConfigXmlFactory");

    xmlDocumentCache = TryMakeDisposable<CXmlDocumentCache>(documentFactory.get(), xmlFileCache.get());
    XV_RETURN_IF(!xmlDocumentCache, E_SM_DOCUMENTCACHEFAILED);
    return CreateDataAdaptor(dataAdaptor.put());
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::CreateXmlDocumentFactoryAggregator(
    IXmlDocumentFactory** factory)
{
    XV_LOG_FUNCTION();

    XV_LOG_INFO(1, L"Allocating CXmlDocumentFactoryAggregator, %d bytes", static_cast<int>(sizeof(Factory)));
    *factory = TryMakeDisposable<Factory>().release();
    XV_RETURN(*factory ? S_OK : E_SM_FACTORYFAILED);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::CreateDataAdaptor(IDataAdaptor** adaptor)
{
    XV_LOG_FUNCTION();

    XV_LOG_INFO(1, L"Allocating DataAdaptor, %d bytes", static_cast<int>(sizeof(Adaptor)));
    scanDataAdaptor = TryMakeDisposable<Adaptor>(xmlDocumentCache.get(), httpClient.get());
    XV_RETURN(scanDataAdaptor ? scanDataAdaptor->QueryInterface(adaptor) : E_SM_DATAADAPTORFAILED);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::ReadResources(XVUtils::CProgressAggregator& steps)
{
    XV_FAIL_IF_FAILED(dataAdaptor->OpenSession(&steps, 0),
                      L"Failed to open session with device for initialization, hr = %d", xvResult);
    XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

    const XVWinApi::ScopeExit closeSession([this] {
        if (const HRESULT hr = dataAdaptor->CloseSession(); FAILED(hr))
            XV_LOG_ERROR(L"Failed to close device session for initialization, hr = %d", hr);
    });
    XV_FAIL_IF_FAILED(dataAdaptor->Initialize(&steps), L"Failed to initialize ConfigDataAdaptor, hr = %d", xvResult);
    return steps.NextStep() ? S_OK : Error_Cancelled;
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
void TServiceModelBase<Interface, Factory, Adaptor, Packed>::Cleanup()
{
    XV_LOG_FUNCTION();

    if (const HRESULT hr = xmlFileCache ? xmlFileCache->Terminate() : S_OK; FAILED(hr))
        XV_LOG_ERROR(L"Xml file cache returned %ld from Terminate ()", hr);
    xmlFileCache.reset();
    documentFactory.reset();
    xmlDocumentCache.reset();
    dataAdaptor.reset();
    connection.reset();
    if (httpClient) {
        const HRESULT hr = httpClient->CloseSession();
        XV_LOG_INFO(1, L"********** HTTP CloseSession returned 0x%08X **********", hr);
        httpClient.reset();
    }
    device = nullptr;
    scanDataAdaptor.reset();
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::OpenSession(XVUtils::IProgress* progress,
                                                                            DWORD timeoutMs)
{
    XV_LOG_FUNCTION();
    XV_RETURN(dataAdaptor ? dataAdaptor->OpenSession(progress, timeoutMs) : E_UNEXPECTED);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::CloseSession()
{
    XV_LOG_FUNCTION();
    XV_RETURN(dataAdaptor ? dataAdaptor->CloseSession() : E_UNEXPECTED);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::GetDevice(XVDeviceManager::IDevice** deviceRecord)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!deviceRecord, E_INVALIDARG);
    *deviceRecord = device;
    XV_RETURN(S_OK);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::GetHTTPClient(XVIOStack::IHTTPClient** client)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!client, E_INVALIDARG);
    *client = httpClient.get();
    XV_RETURN(S_OK);
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::GetFriendlyName(std::wstring& name)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!device, E_SM_NOTINITIALIZED);
    XVDeviceManager::IDeviceFunction* function = nullptr;
    if (device->HasFunction(friendlyNameFunction))
        device->GetFunction(friendlyNameFunction, &function);
    XV_RETURN_IF(!function, E_SM_FUNCTIONNOTSUPPORTED);
    try {
        name = function->GetFriendlyName().c_str();
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::GetFunctionTypes(
    std::vector<XVDeviceManager::FunctionType>& types)
{
    XV_LOG_FUNCTION();

    try {
        types = functionTypes;
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

template <class Interface, class Factory, class Adaptor, DWORD Packed>
HRESULT TServiceModelBase<Interface, Factory, Adaptor, Packed>::PurgeXmlFileCache()
{
    XV_LOG_FUNCTION();
    XV_RETURN(xmlFileCache ? xmlFileCache->PurgeCache() : E_SM_NOTINITIALIZED);
}

} // namespace XVDeviceModel
