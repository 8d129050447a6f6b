#pragma once

#include <windows.h>

#include <ostream>

namespace TestSupport {

// Both answers of a method of the scanner's interfaces.
struct Outcome {
    HRESULT result = S_OK;
    DWORD error = 0;

    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << "0x" << std::hex << outcome.result << std::dec << " with error code " << outcome.error;
}

inline constexpr Outcome kSuccess;

constexpr Outcome Failure(DWORD error)
{
    return {E_FAIL, error};
}

// Calls a method whose last parameter receives the error code.
template <typename Object, typename Method, typename... Arguments>
Outcome Invoke(Object& object, Method method, Arguments... arguments)
{
    Outcome outcome{.error = 0xDEAD};
    outcome.result = (object.*method)(arguments..., &outcome.error);
    return outcome;
}

} // namespace TestSupport
