#pragma once

#include <windows.h>

// Each group of Windows functions stands behind an interface, reached through one global pointer that is valid from
// load to unload and that the product never changes. A wrapper only forwards: it does not log, retry or translate, and
// it leaves the thread's last error to the caller.
//
// A wrapper's operations are listed once, in its .inc file, as
//     XV_OPERATION(result type, name, (parameters), the platform call)
// and the three macros below turn that list into the interface, the class and its definitions.

#define XV_ABSTRACT_OPERATION(Result, Name, parameters, call) virtual Result Name parameters = 0;
#define XV_OVERRIDING_OPERATION(Result, Name, parameters, call) Result Name parameters override;
#define XV_FORWARDING_OPERATION(Class, Result, Name, parameters, call) \
    Result Class::Name parameters                                      \
    {                                                                  \
        return call;                                                   \
    }

namespace XVWinApi {

// Gives an address from GetProcAddress its real type.
template <typename Function>
Function FunctionCast(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

} // namespace XVWinApi
