#pragma once

// Static objects that other static objects may use are built in these stages, whatever the link order, before all
// ordinary statics, and are destroyed after them.
#define XV_BUILT_WITH(stage) __attribute__((init_priority(XVWinApi::StartupStage::stage)))

namespace XVWinApi::StartupStage {

constexpr int CompilerRuntime = 500;
constexpr int Wrappers = 1000;
constexpr int LogRecords = 2000;
constexpr int LiveObjects = 3000;

} // namespace XVWinApi::StartupStage
