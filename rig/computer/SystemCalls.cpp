#include "rig/computer/SystemCalls.h"

#include <algorithm>

namespace Rig {

void CSystemCalls::Fail(std::string function, DWORD error)
{
    const std::scoped_lock lock(m_lock);
    m_faults.push_back({std::move(function), error, std::nullopt});
}

void CSystemCalls::FailOnce(std::string function, DWORD error, unsigned ordinal)
{
    const std::scoped_lock lock(m_lock);
    m_faults.push_back({std::move(function), error, ordinal});
}

void CSystemCalls::FailCall(unsigned ordinal, DWORD error)
{
    FailOnce({}, error, ordinal);
}

std::string CSystemCalls::LastFailed() const
{
    const std::scoped_lock lock(m_lock);
    return m_lastFailed;
}

std::vector<std::string> CSystemCalls::Log() const
{
    const std::scoped_lock lock(m_lock);
    return {m_log.begin(), m_log.end()};
}

size_t CSystemCalls::Count(std::string_view function) const
{
    const std::scoped_lock lock(m_lock);
    return static_cast<size_t>(std::count(m_log.begin(), m_log.end(), function));
}

void CSystemCalls::Reset()
{
    const std::scoped_lock lock(m_lock);
    m_faults.clear();
    m_log.clear();
    m_log.shrink_to_fit();
    m_lastFailed.clear();
}

DWORD CSystemCalls::Enter(const char* function)
{
    m_log.push_back(function);

    DWORD error = ERROR_SUCCESS;
    for (Fault& fault : m_faults) {
        const bool applies = fault.function.empty() || fault.function == function;
        if (applies && (!fault.callsToGo || --*fault.callsToGo == 0))
            error = fault.error;
    }
    std::erase_if(m_faults, [](const Fault& fault) { return fault.callsToGo == 0u; });

    if (error != ERROR_SUCCESS) {
        m_lastFailed = function;
        SetLastError(error);
    }
    return error;
}

} // namespace Rig
