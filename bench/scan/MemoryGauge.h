#pragma once

#include <windows.h>

#include <psapi.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace Bench {

// Measures how far the working set of the process rises at its highest: heap, stacks and the code of every DLL that is
// touched.
class CMemoryGauge {
public:
    // The system's record of the peak cannot be reset, so ballast lifts the working set above it.
    CMemoryGauge() : m_ballast(Counters().PeakWorkingSetSize, std::byte{1}), m_start(Counters().WorkingSetSize) {}

    std::size_t PeakGrowth() const { return Counters().PeakWorkingSetSize - m_start; }

private:
    static PROCESS_MEMORY_COUNTERS Counters()
    {
        PROCESS_MEMORY_COUNTERS counters{};
        if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) || counters.WorkingSetSize == 0)
            throw std::runtime_error("the system does not tell the size of the working set");
        return counters;
    }

    const std::vector<std::byte> m_ballast;
    const std::size_t m_start;
};

} // namespace Bench
