#pragma once

#include "winapi/CriticalSection.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Rig {

// The answer of a function that the computer serves only for its own keys and files. Empty leaves the call to Windows.
template <typename Result>
using Served = std::optional<Result>;

// Records the calls that the computer serves and makes chosen ones fail. Functions go by their Windows names, such as
// "SetupDiGetClassDevsW". `error` is the last error, or the result of a function that returns its error. A call that
// closes a handle still closes it when it is made to fail. Any thread may call.
class CSystemCalls {
public:
    // Every call of the function from now on.
    void Fail(std::string function, DWORD error);
    // One call of the function: 1 is the next.
    void FailOnce(std::string function, DWORD error, unsigned ordinal = 1);
    // One call of whichever function: 1 is the next.
    void FailCall(unsigned ordinal, DWORD error = ERROR_GEN_FAILURE);

    // The function that was last made to fail; empty when none was.
    std::string LastFailed() const;
    std::vector<std::string> Log() const;
    size_t Count(std::string_view function) const;

    // Lifts the faults and empties the log.
    void Reset();

    // The one lock of the whole computer.
    XVWinApi::CCriticalSection& Lock() const { return m_lock; }

private:
    friend class CSystemCall;

    struct Fault {
        std::string function; // Empty for any.
        DWORD error;
        std::optional<unsigned> callsToGo;
    };

    DWORD Enter(const char* function);

    mutable XVWinApi::CCriticalSection m_lock;
    std::vector<Fault> m_faults;
    std::vector<const char*> m_log;
    std::string m_lastFailed;
};

// Opens a served function, which bears the name of its Windows counterpart, and holds the computer's lock to its end.
class CSystemCall {
public:
    explicit CSystemCall(CSystemCalls& calls, const char* function = __builtin_FUNCTION())
        : m_lock(calls.Lock()), m_error(calls.Enter(function))
    {}

    // When so, the last error is already set.
    bool Fails() const { return m_error != ERROR_SUCCESS; }
    DWORD Error() const { return m_error; }

private:
    std::scoped_lock<XVWinApi::CCriticalSection> m_lock;
    DWORD m_error;
};

template <typename Result = BOOL>
Result FailWith(DWORD error, Result result = FALSE)
{
    SetLastError(error);
    return result;
}

} // namespace Rig
