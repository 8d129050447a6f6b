#pragma once

#include <string>

namespace Rig {

// Registers the server DLL of that name, which lies beside this program, and throws when it cannot. The entries are
// the same for every process and are left in place, so that processes can run side by side.
void RegisterComServer(const std::wstring& dllName);

} // namespace Rig
