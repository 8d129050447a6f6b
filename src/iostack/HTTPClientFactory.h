#pragma once

#include "iostack/HTTPClient.h"

namespace XVIOStack {

// A client with one reference for the caller, or null. It keeps the connection, which must not be null, alive, and
// takes its root from the connection's service address.
IHTTPClient* CreateHTTPClient(IDeviceConnection* connection);
// The same, for a caller of this library that asks what only this client tells.
CHTTPClient* CreateOwnHTTPClient(IDeviceConnection* connection);

} // namespace XVIOStack
