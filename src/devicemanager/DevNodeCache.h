#pragma once

#include "devicemanager/DevNode.h"
#include "winapi/CriticalSection.h"

#include <setupapi.h>

#include <map>
#include <memory>
#include <vector>

namespace XVDeviceManager {

// The parents and children of all device nodes. The configuration manager knows them for attached devices only, so they
// are worked out from the "ParentIdPrefix" with which a parent's children begin the last part of their instance ids.
// Each look-up checks the entry of its own node and rebuilds everything when that is stale. Any thread may call.
class CDevNodeCache {
public:
    CDevNodeCache();
    ~CDevNodeCache();

    // The progress object cannot cancel this.
    void RefreshMap(DEVINST node, XVUtils::IProgress* progress, bool force);

    // Children are in the order of their handles.
    bool GetParent(DEVINST& parent, DEVINST node);
    bool GetChild(DEVINST& child, DEVINST node, XVUtils::IProgress* progress);
    bool GetSibling(DEVINST& sibling, DEVINST node);

private:
    using PrefixOwners = std::map<XVUtils::ci_wstring, DEVINST>;

    bool IsStale(DEVINST node) const;
    void Rebuild(XVUtils::IProgress& progress);
    void Forget();
    // False when the enumeration itself failed.
    bool ListNodes(HDEVINFO set, PrefixOwners& owners, XVUtils::IProgress& progress);
    void LinkNodes(const PrefixOwners& owners, XVUtils::IProgress& progress);
    bool DescendsFrom(DEVINST node, DEVINST ancestor) const;
    DEVINST RecordedParent(DEVINST node) const;

    std::map<DEVINST, std::vector<DEVINST>> m_children; // Of every node that has a prefix.
    std::map<DEVINST, DEVINST> m_parents;               // Of every node; 0 for none.

    // Whoever needs both takes them in this order.
    XVWinApi::CCriticalSection m_childrenLock;
    XVWinApi::CCriticalSection m_parentLock;
};

// The library's cache; null while the library is not started. The caller's share outlasts a stop on another thread.
std::shared_ptr<CDevNodeCache> GetDevNodeCache();

} // namespace XVDeviceManager
