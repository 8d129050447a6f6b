#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace XVIOStack {

// The detail level at which a connection logs the bytes that it moves.
inline constexpr DWORD kTrafficLogLevel = 7;

// Turns the bytes of one direction of a connection into text for the log, leaving out every Authorization value, also
// one that is spread over several transfers.
class CTrafficTrace {
public:
    std::string Render(const BYTE* bytes, DWORD count);

private:
    // How much of the header's name the last bytes were; all of it while its value is passing.
    std::atomic<size_t> m_matched = 0;
};

} // namespace XVIOStack

// Costs nothing per byte unless the line is really written.
#define XV_LOG_TRAFFIC(trace, bytes, count)                                                    \
    do {                                                                                       \
        if (xvFileLog.IsEnabled(XVLogging::LOGF_INFO | XVIOStack::kTrafficLogLevel))           \
            XV_LOG_INFO(XVIOStack::kTrafficLogLevel, L"\r\n%S", (trace).Render(bytes, count)); \
    } while (false)
