#pragma once

#include "devicemanager/discovery/DiscoveryObj.h"
#include "rig/computer/SystemCalls.h"
#include "rig/discovery/ClassRegistration.h"
#include "rig/discovery/LanDevice.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace Rig {

// The outside COM server that searches the network, served from this process to its multithreaded apartment. A search
// raises its events on a thread of its own: progress, the devices that answer, those that leave, and the end.
//
// Its methods go through the computer's `calls` under their own names ("SearchById", "Advise", "Unadvise"), and the
// making of an object as "CreateDiscoveryObj". Change the data only between searches.
class CDiscoveryServer {
public:
    explicit CDiscoveryServer(CSystemCalls& calls, const CLSID& classId = CLSID_DiscoveryObj);

    std::vector<LanDevice> devices;   // One that is listed twice answers twice.
    std::vector<LanDevice> strangers; // These answer every search, before the others.
    std::vector<LanDevice> leaving;
    UINT failureCode = 0;  // When not 0, searches end with SearchFailed.
    HRESULT answer = S_OK; // What a search method returns once its events have been raised.

    // Runs, outside the computer's lock, whenever an object is made, connected to, disconnected from or destroyed.
    std::function<void()> onCall = [] {};

    // Such as "SearchById uuid:1234", or "SearchByType" alone for a null type.
    std::vector<std::wstring> searches;

    // Outside a search, and from another thread, to every sink that is connected.
    void Announce(const LanDevice& device);

    size_t Connections() const;
    size_t LiveObjects() const { return m_liveObjects; }

private:
    class CObject;
    using Sinks = std::vector<XVWinApi::ComPtr<IDispatch>>;

    struct Connection {
        const CObject* object;
        XVWinApi::ComPtr<IDispatch> sink;
    };

    // Of all objects for null.
    Sinks SinksOf(const CObject* object) const;
    void RunSearch(const Sinks& sinks, const std::function<bool(const LanDevice&)>& answers) const;

    CSystemCalls& m_calls;
    std::map<DWORD, Connection> m_connections; // By cookie, under the computer's lock.
    DWORD m_lastCookie = 0;
    std::atomic<size_t> m_liveObjects = 0;
    CClassRegistration m_registration;
};

} // namespace Rig
