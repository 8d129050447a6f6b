#pragma once

#include "rig/scanner/Page.h"

#include <filesystem>

namespace Rig {

// Both throw std::runtime_error, with a reason that does not name the file.
Bytes ReadWholeFile(const std::filesystem::path& path);
// Leaves no part of a file behind.
void WriteWholeFile(const std::filesystem::path& path, const Bytes& content);

} // namespace Rig
