#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

namespace Rig {

// Is shown an imported function and its present address, and answers the address that the module shall call.
using ImportRewriter = std::function<void*(std::string_view function, void* address)>;

// Covers every function that the loaded module imports by name.
void RewriteImports(HMODULE module, const ImportRewriter& rewrite);

} // namespace Rig
