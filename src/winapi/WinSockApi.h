/*
 * Builds the WinSock interface and its implementation from one list of operations, included once
 * as abstract and once as overriding declarations.
 */
#pragma once

#include "winapi/Operation.h"

#include <winsock2.h>

#include <ws2tcpip.h>

namespace XVWinApi {

// The seam in front of WinSock 2.
class IWinSockApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/WinSockApi.inc"
    virtual ~IWinSockApi() = default;
};

class CWinSockApi : public IWinSockApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/WinSockApi.inc"
};

extern IWinSockApi* g_pWinSockApi;

} // namespace XVWinApi
