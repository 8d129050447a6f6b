#include "devicemanager/network/WsdInstallLink.h"

#include "utils/TickCountHelper.h"
#include "winapi/KernelApi.h"

#include <algorithm>

namespace XVDeviceManager {

using XVWinApi::g_pKernelApi;

namespace {

constexpr std::array kEventNames{L"FDOperationSuccess", L"FDOperationTimedOut", L"FDOperationCancelled",
                                 L"FDUnknownErrorEvent"};

// How long a signal that somebody else took can go unnoticed.
constexpr DWORD kWaitSliceMs = 1000;

} // namespace

CWsdInstallLink::CWsdInstallLink()
{
    for (size_t i = 0; i < m_events.size(); ++i)
        m_events.at(i).reset(g_pKernelApi->CreateEvent(nullptr, FALSE, TRUE, kEventNames.at(i)));
    ResetEvents();
}

void CWsdInstallLink::ResetEvents() const
{
    for (const XVWinApi::UniqueHandle& event : m_events)
        g_pKernelApi->ResetEvent(event.get());
}

void CWsdInstallLink::Begin(XVUtils::IProgress& progress)
{
    const std::scoped_lock lock(m_lock);
    ResetEvents();
    m_progress = &progress;
    m_found = false;
    m_hasOutcome = false;
    m_closed = false;
}

void CWsdInstallLink::End()
{
    m_closed = true;
    const std::scoped_lock lock(m_lock);
    m_progress = nullptr;
}

template <typename Condition>
CWsdInstallLink::Wait CWsdInstallLink::WaitUntil(Condition condition, DWORD eventCount, DWORD timeout) const
{
    std::array<HANDLE, kOutcomeCount> events{};
    std::ranges::transform(m_events, events.begin(), &XVWinApi::UniqueHandle::get);

    for (const XVUtils::CTickCountHelper deadline(timeout); !condition();) {
        const DWORD slice = std::min(deadline.GetRemaining(), kWaitSliceMs);
        if (slice == 0)
            return condition() ? Wait::Done : Wait::TimedOut;
        if (g_pKernelApi->WaitForMultipleObjects(eventCount, events.data(), FALSE, slice) == WAIT_FAILED)
            return Wait::Failed;
    }
    return Wait::Done;
}

CWsdInstallLink::Wait CWsdInstallLink::WaitUntilFound(DWORD timeout) const
{
    return WaitUntil([this] { return m_found.load(); }, 1, timeout);
}

CWsdInstallLink::Wait CWsdInstallLink::WaitForOutcome(DWORD timeout, WsdOutcome& outcome) const
{
    const Wait wait = WaitUntil([this] { return m_hasOutcome.load(); }, kOutcomeCount, timeout);
    if (wait == Wait::Done)
        outcome = m_outcome;
    return wait;
}

std::unique_lock<XVWinApi::CCriticalSection> CWsdInstallLink::Enter()
{
    std::unique_lock lock(m_lock);
    if (m_closed || m_hasOutcome)
        lock.unlock();
    return lock;
}

void CWsdInstallLink::SignalFound()
{
    m_found = true;
    g_pKernelApi->SetEvent(m_events.front().get());
}

bool CWsdInstallLink::MayGoOn() const
{
    return !m_closed && (!m_progress || m_progress->Refresh());
}

void CWsdInstallLink::SignalOutcome(WsdOutcome outcome)
{
    m_outcome = outcome;
    m_hasOutcome = true;
    g_pKernelApi->SetEvent(m_events.at(static_cast<size_t>(outcome)).get());
}

} // namespace XVDeviceManager
