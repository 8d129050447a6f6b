#pragma once

#include "winapi/Handles.h"

#include <filesystem>

namespace Rig {

// The driver's DLL as it is shipped, loaded from beside this program with the simulated computer behind it, and
// registered. The registration is real and stays, for other processes share it: whoever tests its removal must do so
// in a registry of their own. Throws std::runtime_error.
class CDriverModule {
public:
    CDriverModule();
    // Also lets COM drop its own hold, so the DLL leaves the process if none of its objects is left.
    ~CDriverModule();

    static std::filesystem::path Path();
    HMODULE Handle() const { return m_module.get(); }

    // Calls DllRegisterServer, DllUnregisterServer or DllCanUnloadNow.
    HRESULT CallExport(const char* name) const;

private:
    XVWinApi::TUniqueResource<HMODULE, ::FreeLibrary> m_module;
};

} // namespace Rig
