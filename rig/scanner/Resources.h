#pragma once

#include "rig/scanner/DeviceState.h"

namespace Rig {

struct Answer {
    ScannerResponse response;
    std::optional<Upload> upload; // the body, when a page was asked for
    Fault pageFault = Fault::None;
};

// Carries out one request, or refuses it. The caller holds the device's lock.
Answer CarryOut(DeviceState& device, const ScannerRequest& request);

// For how long the client lets the device hold the request back while the answer would be "not modified".
std::chrono::milliseconds LongPollTime(const ScannerRequest& request);

// Cuts a document off in the middle, as a failing firmware might.
void Garble(std::string& document);

} // namespace Rig
