#pragma once

#include "rig/scanner/FaultPlan.h"
#include "rig/scanner/FrontPanel.h"
#include "rig/scanner/ScanEngine.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace Rig {

// All that the device's connections and its owner share.
struct DeviceState {
    explicit DeviceState(const ScannerOptions& chosen) : options(chosen), engine(chosen), panel(chosen.walkup) {}

    // Runs the step under the lock, then wakes whoever waits for a change.
    template <typename Step>
    auto Change(Step step)
    {
        const std::scoped_lock lock(mutex);
        changed.notify_all();
        return step();
    }

    const ScannerOptions options;
    std::function<void()> unplug; // set before the first connection

    std::mutex mutex; // guards the rest
    std::condition_variable changed;
    CScanEngine engine;
    CFrontPanel panel;
    CFaultPlan faults;
    CScanner::Interceptor interceptor;
    std::function<void()> interruptHandler;
    std::vector<std::shared_ptr<ScannerExchange>> log;
    std::vector<std::string> refusals;
    std::uint64_t pageBytesSent = 0; // by SendRest

    // With ScannerOptions::pageOutlivesUsbHandle: a page that is being sent over USB, and what a closed handle left.
    struct LeftOver {
        Upload upload;
        std::size_t sent = 0;
    };
    bool pageOnUsb = false;
    std::optional<LeftOver> leftOver;
};

} // namespace Rig
