#pragma once

#include "rig/scanner/Page.h"

namespace Rig {

// Reads a binary PBM, PGM or PPM of 8 bits a sample at most. Throws std::invalid_argument at anything else.
Page DecodeNetpbm(const Bytes& file);

// Writes a raw page as the one of the three that suits its mode.
Bytes EncodeNetpbm(const Page& page);

} // namespace Rig
