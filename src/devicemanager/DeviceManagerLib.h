#pragma once

#include "devicemanager/IDeviceManager.h"

namespace XVDeviceManager {

// The library's entry points; any thread may call them. Starts and stops are counted, and the last stop deletes the
// managers that are still open.
HRESULT InitDeviceManagerLib();
HRESULT TermDeviceManagerLib();

// The library must be started. The manager belongs to the library.
HRESULT OpenDeviceManager(IDeviceManager** manager);
HRESULT CloseDeviceManager(IDeviceManager* manager);

} // namespace XVDeviceManager
