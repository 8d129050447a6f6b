/*
 * Runs a thread that waits until the destructor sets m_done under the mutex, or reports a failure
 * and ends the process once the patience is spent.
 */
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace TestSupport {

CWatchdog::CWatchdog(std::string what, std::chrono::seconds patience, std::source_location where)
{
    m_thread = std::thread([this, what = std::move(what), patience, where] {
        std::unique_lock lock(m_mutex);
        if (m_ended.wait_for(lock, patience, [this] { return m_done; }))
            return;
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << what << " did not end within " << patience.count() << " s";
        // _Exit neither flushes the streams nor runs destructors, so the report could be lost
        // without these two calls.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    });
}

CWatchdog::~CWatchdog()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_all();
    m_thread.join();
}

} // namespace TestSupport
