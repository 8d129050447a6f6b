#pragma once

#include "winapi/Operation.h"

#include <shellapi.h>
#include <shlobj.h>

namespace XVWinApi {

// The seam in front of shell32.
class IShellApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/ShellApi.inc"
    virtual ~IShellApi() = default;
};

class CShellApi : public IShellApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/ShellApi.inc"
};

extern IShellApi* g_pShellApi;

} // namespace XVWinApi
