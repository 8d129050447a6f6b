#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>

namespace TestSupport {

// Ends the process with a failure that says what did not end, when its scope has not ended within the patience. A
// call that blocks for good, such as a wait for a lock that is never given back, would otherwise end only with the
// time-out of the whole run, and say nothing. The thread that hangs cannot be taken back, so the process goes.
// It runs a thread of its own: keep it out of tests that count threads.
class CWatchdog {
public:
    explicit CWatchdog(std::string what, std::chrono::seconds patience = std::chrono::seconds(60),
                       std::source_location where = std::source_location::current());
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;
    ~CWatchdog();

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace TestSupport
