#pragma once

#include "bench/scan/Clock.h"

#include <windows.h>

namespace Bench {

// From now on notes each time that a thread of the module lets time pass: a sleep, or a wait that runs out. A wait that
// ends because data has come is part of the transfer, and is not noted.
void WatchWaits(HMODULE module);

// How long the waits took that lay wholly inside the interval.
Milliseconds WaitedDuring(const Interval& interval);

} // namespace Bench
