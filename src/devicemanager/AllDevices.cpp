#include "devicemanager/AllDevices.h"

#include "logging/Log.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

CAllDevices::CAllDevices()
{
    XV_LOG_FUNCTION();
}

CAllDevices::~CAllDevices()
{
    XV_LOG_FUNCTION();
}

unsigned CAllDevices::GetCount() const
{
    XV_LOG_FUNCTION();
    unsigned count = 0;
    for (const Member& member : m_members)
        count += member.devices.GetCount();
    return count;
}

IDevice* CAllDevices::GetDevice(unsigned index) const
{
    XV_LOG_FUNCTION();
    const IDevices* holder = FindHolder(index);
    return holder ? holder->GetDevice(index) : nullptr;
}

HRESULT CAllDevices::GetInstalledDevices(XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN(GetInstalledDevices(kAllConnectionTypes, progress));
}

void CAllDevices::Clear()
{
    for (const Member& member : m_members)
        member.devices.Clear();
}

HRESULT CAllDevices::RemoveDevice(unsigned index, std::unique_ptr<IDevice>* device)
{
    IDevices* holder = FindHolder(index);
    return holder ? holder->RemoveDevice(index, device) : E_DM_INVALIDARG;
}

HRESULT CAllDevices::GetInstalledDevices(DWORD connectionTypes, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    Clear();
    XV_RETURN_IF(!(connectionTypes & kAllConnectionTypes), E_DM_INVALIDARG);

    XVUtils::CProgressAggregator steps(progress, static_cast<unsigned>(m_members.size()));
    for (const Member& member : m_members) {
        if (connectionTypes & member.type)
            XV_RETURN_IF_FAILED(member.devices.GetInstalledDevices(&steps));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
    }
    return S_OK;
}

IDevices* CAllDevices::FindHolder(unsigned& index) const
{
    for (const Member& member : m_members) {
        if (index < member.devices.GetCount())
            return &member.devices;
        index -= member.devices.GetCount();
    }
    return nullptr;
}

} // namespace XVDeviceManager
