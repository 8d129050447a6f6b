#pragma once

#include "rig/scanner/Page.h"

#include <array>
#include <functional>

namespace Rig {

using Ink = std::array<float, 3>; // red, green and blue, from 0 to 255

struct Point {
    float x = 0;
    float y = 0;
};

// A white colour page to draw on, in pixels from its top left corner. What falls outside it is left out.
class CCanvas {
public:
    CCanvas(unsigned width, unsigned height);

    // The shader is given each point's place in the box, from 0 to 1 in both directions.
    void Paint(Point topLeft, Point bottomRight, const std::function<Ink(Point)>& shader);
    void Fill(Point topLeft, Point bottomRight, const Ink& ink);
    // A smooth line with round ends.
    void Stroke(Point from, Point to, float thickness, const Ink& ink);

    Page TakePage();

private:
    template <typename Visit>
    void ForEachPixel(Point topLeft, Point bottomRight, Visit visit);

    const unsigned m_width;
    const unsigned m_height;
    Bytes m_pixels;
};

Ink Mix(const Ink& from, const Ink& to, float share);

} // namespace Rig
