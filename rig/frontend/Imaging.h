#pragma once

#include "rig/scanner/Page.h"

namespace Rig {

// PNG and JPEG by the Windows imaging component, which has no code in common with the driver's decoder. The calling
// thread must be in a COM apartment. Failures are thrown as std::system_error.

Bytes EncodePng(const Page& raw);
Page EncodeJpeg(const Page& raw);

// The pixels of a PNG or JPEG file, as a raw page of this mode.
Page DecodeImage(const Bytes& file, ColorMode mode);

} // namespace Rig
