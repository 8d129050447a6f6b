#pragma once

#include "utils/Progress.h"
#include "winapi/CriticalSection.h"
#include "winapi/Handles.h"

#include <array>
#include <atomic>
#include <optional>

namespace XVDeviceManager {

enum class WsdOutcome { Success, TimedOut, Cancelled, UnknownError };

// The link between the thread that installs a WSD printer and the Function Discovery thread that does the work.
//
// Every network device of the logon session opens the same four events, so another one may signal, take or reset them
// at any time. What has happened is therefore kept here, and the events only end a wait early.
class CWsdInstallLink {
public:
    enum class Wait { Done, TimedOut, Failed };

    CWsdInstallLink();

    // For the installing thread. Between Begin and End, `progress` belongs to the notification. End waits for a
    // notification that is at work, and turns later ones away.
    void Begin(XVUtils::IProgress& progress);
    Wait WaitUntilFound(DWORD timeout) const;
    Wait WaitForOutcome(DWORD timeout, WsdOutcome& outcome) const;
    void End();

    // For the notification, which holds the lock while it works. One that is turned away gets no lock.
    std::unique_lock<XVWinApi::CCriticalSection> Enter();
    void SignalFound();
    bool MayGoOn() const;
    void SignalOutcome(WsdOutcome outcome);

private:
    static constexpr size_t kOutcomeCount = 4;

    template <typename Condition>
    Wait WaitUntil(Condition condition, DWORD eventCount, DWORD timeout) const;
    void ResetEvents() const;

    std::array<XVWinApi::UniqueHandle, kOutcomeCount> m_events; // By outcome. The first also stands for "found".
    XVWinApi::CCriticalSection m_lock;
    XVUtils::IProgress* m_progress = nullptr;
    std::atomic<bool> m_closed = false;
    std::atomic<bool> m_found = false;
    std::atomic<bool> m_hasOutcome = false;
    WsdOutcome m_outcome = WsdOutcome::UnknownError;
};

} // namespace XVDeviceManager
