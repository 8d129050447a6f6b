#pragma once

#include "devicemanager/DevNode.h"
#include "devicemanager/Results.h"

namespace XVDeviceManager {

// Lists device nodes, attached or not, and removes them through the class installer. It has no state. Lists are only
// appended to, and keep what they got before a failure. A removal that is done but needs a restart gives
// E_DM_REBOOTREQUIRED.
class CDevNodeManager {
public:
    CDevNodeManager();
    ~CDevNodeManager();

    // `setupClass` and `enumerator` may be null.
    HRESULT GetDevices(const GUID* setupClass, const wchar_t* enumerator, DevNodeList* nodes,
                       XVUtils::IProgress* progress);

    // Every descendant, in depth-first pre-order.
    HRESULT GetDeviceChildren(CDevNode node, DevNodeList* nodes, XVUtils::IProgress* progress);

    // Removes the node's descendants and then the node.
    HRESULT UninstallDevice(CDevNode node, XVUtils::IProgress* progress);

    // Removes every node whose container id is exactly this one, letter case included.
    HRESULT UninstallDeviceContainerNodes(const XVUtils::ci_wstring& containerId, XVUtils::IProgress* progress);

    static HRESULT MapWin32Error(DWORD error);

private:
    HRESULT AppendSubtree(CDevNode node, DevNodeList& nodes, XVUtils::IProgress& progress);
    HRESULT RemoveDevNodes(const DevNodeList& nodes, XVUtils::IProgress* progress);
    HRESULT RemoveDevNode(CDevNode node);
};

} // namespace XVDeviceManager
