#include "iostack/IOFactory.h"

#include "iostack/IONetworkProxyCom.h"
#include "iostack/IOStub.h"
#include "iostack/IOUSB.h"
#include "logging/Log.h"

XV_DEFINE_LOG_MODULE(IOAbstraction);
XV_LOG_SOURCE_FILE(IOAbstraction);

namespace XVIOStack {

using namespace XVDeviceManager;

namespace {

XVUtils::DisposablePtr<IDeviceConnection> MakeConnection(const IDevice& device)
{
    switch (device.GetConnectionType()) {
    case ConnectionType_USB:
        return XVUtils::MakeDisposable<CIOUSB>();
    case ConnectionType_Network:
        return XVUtils::DisposablePtr<IDeviceConnection>(CreateIONetworkProxyCom(device.GetSecureConnection()));
    case ConnectionType_Stub:
        return XVUtils::MakeDisposable<XVTest::CIOStub>();
    }
    return nullptr;
}

// The communicator knows an installed device by its id, and any other only by its address.
HRESULT Bind(IDeviceConnection& connection, IDevice& device, const std::vector<FunctionType>& functionTypes)
{
    INetworkDevice* networkDevice = nullptr;
    if (device.GetConnectionType() == ConnectionType_Network && !device.IsInstalled() &&
        SUCCEEDED(device.QueryNetworkDevice(&networkDevice)))
        return connection.Initialize(networkDevice->GetIPAddress().c_str());
    return connection.Initialize(&device, functionTypes);
}

} // namespace

IDeviceConnection* CIOFactory::CreateDeviceConnection(IDevice* device, const std::vector<FunctionType>& functionTypes)
{
    XV_LOG_FUNCTION();
    if (!device)
        return nullptr;
    try {
        auto connection = MakeConnection(*device);
        return connection && Bind(*connection, *device, functionTypes) == S_OK ? connection.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // namespace XVIOStack
