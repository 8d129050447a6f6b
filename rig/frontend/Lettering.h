#pragma once

#include "rig/frontend/Canvas.h"

#include <string_view>

namespace Rig {

struct Pen {
    float size = 0; // the height of a capital, in pixels
    float thickness = 0;
    Ink ink{};
};

// Writes a line from a point on its baseline, in lettering of the rig's own: a bare machine has no fonts. It has the
// small letters and the few other characters that the sample page needs; any other is a blank.
void WriteLine(CCanvas& canvas, Point start, const Pen& pen, std::string_view text);

} // namespace Rig
