#pragma once

#include "devicemanager/DevNode.h"
#include "devicemanager/Device.h"

namespace XVDeviceManager {

// A whole USB device of the configured model, attached or not. Its functions come from the nodes below its own.
class CUSBDevice final : public CDeviceT<IUSBDevice> {
public:
    // `id` is the serial number, or the name of one of the device's printer ports, such as "USB001".
    HRESULT Init(const wchar_t* id, XVUtils::IProgress* progress, bool presentOnly) override;

    // E_DM_INVALIDARG for a hub or for one interface of a device, E_DM_UNSUPPORTEDMODEL for another model.
    HRESULT Init(CDevNode node, XVUtils::IProgress* progress);

    bool IsInstalled() const override;
    bool IsOnline() const override;
    ConnectionType GetConnectionType() const override;
    HRESULT Refresh(XVUtils::IProgress* progress) override;
    HRESULT Install(XVUtils::IProgress* progress) override;
    HRESULT Uninstall(XVUtils::IProgress* progress, bool force) override;

    const XVUtils::ci_wstring& GetDevNodeInstanceID() const override;
    const std::vector<XVUtils::ci_wstring>& GetBadDevNodeInstanceIDList() const override;

private:
    HRESULT ReadNodes(const DevNodeList& nodes, XVUtils::IProgress& progress);
    void CheckHealth(CDevNode node);
    void ScanDevNode(CDevNode node);
    void ScanPrinterNode(CDevNode node);
    void ScanUsbNode(CDevNode node);
    void ScanDiskNode(CDevNode node);
    void ChooseModelName();

    CDevNode m_node;
    XVUtils::ci_wstring m_instanceId;
    std::vector<XVUtils::ci_wstring> m_badNodeIds;
    XVUtils::ci_wstring m_printerModelName; // Kept once it has been found.
};

} // namespace XVDeviceManager
