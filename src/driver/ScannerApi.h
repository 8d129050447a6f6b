#pragma once

// All that a front end needs: the interfaces and records, their constants and the error codes. The CMake target
// driver_idl generates QZScanVRDrv.h and defines the class, library and interface ids.

#include "QZScanVRDrv.h"
#include "driver/ScannerConstants.h"
#include "driver/ScannerErrors.h"
