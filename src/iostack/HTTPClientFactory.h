#pragma once

#include "iostack/IHTTPClient.h"

namespace XVIOStack {

// A client with one reference for the caller, or null. It keeps the connection, which must not be null, alive, and
// takes its root from the connection's service address.
IHTTPClient* CreateHTTPClient(IDeviceConnection* connection);

} // namespace XVIOStack
