/*
 * Gives the scan timings one monotonic clock, and intervals measured in fractional milliseconds.
 */
#pragma once

#include <chrono>

namespace Bench {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Interval {
    Clock::time_point begin;
    Clock::time_point end;

    Milliseconds Length() const { return end - begin; }
};

} // namespace Bench
