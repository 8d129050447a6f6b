#pragma once

#include "rig/computer/DeviceSetup.h"
#include "rig/computer/DeviceTree.h"
#include "rig/computer/Profiles.h"
#include "rig/computer/Registry.h"
#include "rig/computer/Spooler.h"
#include "rig/computer/SystemCalls.h"
#include "rig/computer/UsbBus.h"

namespace Rig {

// A small model of a Windows computer: its device tree, SetupAPI, print spooler, USB device files and their part of the
// registry. It starts empty.
//
//     Rig::CComputer computer;
//     Rig::CUsbPrinter printer(computer, {.pipeName = scanner.PipeName()});
//     Rig::CComputer::Serve(LoadLibraryW(driverPath)); // Only for code outside this program.
//
// While it lives, it answers the calls of the program that made it, in place of Windows. It stands behind the import
// table, so a library's tests reach it through the real OS wrapper objects, and the DLL needs no change. A process has
// one computer at a time; those of different processes share nothing.
//
// Any thread may call Windows. Nodes, printers and the like are plain data: change them while no other thread is
// calling, or hold `calls.Lock()`.
class CComputer {
public:
    CComputer();
    ~CComputer();
    CComputer(const CComputer&) = delete;
    CComputer& operator=(const CComputer&) = delete;

    // From now until the module is unloaded, its calls go to whichever computer exists, and to Windows while none does.
    // Call it after each load. Null is passed over. Answers the module.
    static HMODULE Serve(HMODULE module);

    // The keys, sets, printers and device files that the program has opened and not closed.
    size_t OpenHandles() const;

    CSystemCalls calls;
    CRegistry registry{calls};
    CProfiles profiles{calls};
    CDeviceTree tree{calls, registry};
    CSpooler spooler{calls};
    CDeviceSetup setup{calls, registry, tree, spooler};
    CUsbBus usb{calls, tree};
};

} // namespace Rig
