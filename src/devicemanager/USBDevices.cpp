#include "devicemanager/USBDevices.h"

#include "devicemanager/DevNodeManager.h"
#include "devicemanager/Exceptions.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::CProgressAggregator;
using XVUtils::IProgress;

namespace XVDeviceManager {

CUSBDevices::CUSBDevices()
{
    XV_LOG_FUNCTION();
}

CUSBDevices::~CUSBDevices()
{
    XV_LOG_FUNCTION();
}

HRESULT CUSBDevices::GetInstalledDevices(IProgress* progress)
{
    XV_LOG_FUNCTION();
    try {
        CProgressAggregator steps(progress, 2);
        Clear();
        XV_RETURN_IF(!steps.Refresh(), Error_Cancelled);

        DevNodeList nodes;
        XV_RETURN_IF_FAILED(CDevNodeManager().GetDevices(nullptr, L"USB", &nodes, &steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        XV_RETURN_IF_FAILED(AddDevices(nodes, steps));
        XV_RETURN(steps.NextStep() ? S_OK : Error_Cancelled);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CUSBDevices::AddDevices(const DevNodeList& nodes, IProgress& progress)
{
    CProgressAggregator steps(&progress, static_cast<unsigned>(nodes.size()));
    for (const CDevNode node : nodes) {
        auto device = std::make_unique<CUSBDevice>();
        const HRESULT result = device->Init(node, &steps);
        // Any other failure only means that the node is an interface, a hub, another model or unreadable.
        XV_RETURN_IF(result == E_DM_OUTOFMEMORY || result == Error_Cancelled, result);
        if (SUCCEEDED(result))
            m_devices.push_back(std::move(device));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
    }
    return S_OK;
}

} // namespace XVDeviceManager
