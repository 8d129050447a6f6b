#pragma once

#include "rig/scanner/Page.h"

namespace Rig {

// A raw Letter page of text and colour at 300 dpi.
Page SamplePage();

} // namespace Rig
