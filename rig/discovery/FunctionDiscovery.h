#pragma once

#include "rig/computer/Computer.h"
#include "rig/discovery/ClassRegistration.h"
#include "rig/discovery/LanDevice.h"

#include <atomic>
#include <vector>

namespace Rig {

inline constexpr wchar_t kWsdPrintDriver[] = L"QZ KW5172 WSD Printer";

// Windows Function Discovery with PnP-X, served from this process to the apartment that makes it. A directed probe is
// answered on a thread of its own, which the query's last Release waits for. Associating a device gives the computer a
// WSD printer for it; deleting the association takes the node, the queue and the port away.
//
// Its methods go through the computer's `calls` under their own names ("Execute", "Associate", "GetValue"), and the
// making of an object as "CreateFunctionDiscovery". Change the data only while no query is open.
class CFunctionDiscovery {
public:
    explicit CFunctionDiscovery(CComputer& computer);

    std::vector<LanDevice> devices;    // Those that answer a probe.
    bool answersWithinExecute = false; // The notification has returned by the time Execute does.
    bool printersGetReady = true;      // When false, a new queue does not show its node.
    unsigned answersPerProbe = 1;

    // Installs the device as Windows does of its own accord. Answers the queue.
    Printer& Associate(const LanDevice& device);

    size_t Associations() const { return m_associations.size(); }
    size_t LiveObjects() const { return m_liveObjects; }

private:
    template <typename... Interfaces>
    class TObject;
    class CInstance;
    class CCollection;
    class CQuery;
    class CRoot;

    struct Association {
        LanDevice device;
        std::wstring printerName;
        std::wstring portName;
        std::wstring instanceId;
    };

    const Association* Find(const LanDevice& device) const;
    bool Dissociate(const LanDevice& device);

    CComputer& m_computer;
    std::vector<Association> m_associations; // Under the computer's lock.
    std::atomic<size_t> m_liveObjects = 0;
    CClassRegistration m_registration;
};

} // namespace Rig
