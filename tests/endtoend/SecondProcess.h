#pragma once

#include "rig/computer/UsbPrinter.h"
#include "winapi/Handles.h"

#include <map>
#include <string>

namespace TestSupport {

// Runs one test of this program, a disabled one too, in a second process that is told these values.
XVWinApi::UniqueHandle StartTestProcess(const std::string& test, const std::map<std::wstring, std::wstring>& values);

// In the second process, one of those values. Empty in the first.
std::wstring Told(const std::wstring& name);

// The second process has a computer of its own. This installs its scanner under the first process's index too, by
// which the driver names the scanner's lock.
void InstallScannerAs(const std::wstring& index, Rig::CComputer& computer, const Rig::CUsbPrinter& printer);

} // namespace TestSupport
