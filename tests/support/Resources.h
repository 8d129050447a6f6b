#pragma once

#include <cstddef>

namespace TestSupport {

// What this process holds now, for tests that show that nothing is left behind.
size_t CountHandles();
size_t CountThreads();

} // namespace TestSupport
