#pragma once

#include <cstddef>

namespace TestSupport {

// What this process holds now, for tests that show that nothing is left behind.
size_t CountHandles();
size_t CountThreads();

struct HeapUse {
    size_t blocks = 0;
    size_t bytes = 0;

    bool operator==(const HeapUse&) const = default;
};

// Of all the process's heaps, and so of every module and allocator.
HeapUse MeasureHeaps();

} // namespace TestSupport
