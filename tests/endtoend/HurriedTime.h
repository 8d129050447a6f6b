#pragma once

#include "rig/frontend/Workstation.h"

#include <chrono>

namespace TestSupport {

// From now until it is unloaded, the DLL's pauses and its wait for stale USB data take next to no time: they move the
// tick count of the waiting thread on instead. Waits for an answer keep their real length, so a slow machine never
// looks like a silent device.
void Hurry(const Rig::CDriverModule& driver);

// All the time that has been skipped in this process.
std::chrono::milliseconds SkippedTime();

// For a workstation with a hurried driver. Its scanner's clock runs on skipped time alone.
Rig::WorkstationOptions HurriedOptions(Rig::Link link, Rig::Framing framing = Rig::Framing::FixedLength,
                                       unsigned preparingReads = 0);

} // namespace TestSupport
