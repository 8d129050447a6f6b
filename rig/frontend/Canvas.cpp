/*
 * Draws antialiased shapes into a buffer of three bytes a pixel that starts out white. Paint, Fill
 * and Stroke each turn their shape into a bounding box and a visitor; ForEachPixel clips the box
 * to the page and hands the visitor each pixel's centre and bytes, and Blend mixes the ink in.
 * TakePage gives the buffer away, so no drawing may follow it.
 */
#include "rig/frontend/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Rig {

namespace {

constexpr std::uint8_t kWhite = 255;
constexpr float kHalfPixel = 0.5f;

// Coverage runs from 0, which keeps the pixel, to 1, which replaces it. The added half makes the
// cast round to nearest: ink 0 at coverage 0.5 over white gives 128. Ink levels must stay within 0
// to 255 to fit the byte.
void Blend(std::uint8_t* pixel, const Ink& ink, float coverage)
{
    for (const float level : ink) {
        *pixel = static_cast<std::uint8_t>(*pixel + (level - *pixel) * coverage + kHalfPixel);
        ++pixel;
    }
}

} // namespace

CCanvas::CCanvas(unsigned width, unsigned height)
    : m_width(width), m_height(height), m_pixels(BytesPerLine(ColorMode::Color, width) * height, kWhite)
{}

template <typename Visit>
void CCanvas::ForEachPixel(Point topLeft, Point bottomRight, Visit visit)
{
    const auto clip = [](float at, unsigned limit) {
        // Negative values are raised to 0 before the cast, which is undefined for them. The
        // fraction is cut off, so a box from 1.5 to 3.5 covers pixels 1 and 2.
        return std::min(static_cast<unsigned>(std::max(at, 0.f)), limit);
    };
    const unsigned left = clip(topLeft.x, m_width);
    const unsigned right = clip(bottomRight.x, m_width);
    for (unsigned y = clip(topLeft.y, m_height); y < clip(bottomRight.y, m_height); ++y) {
        for (unsigned x = left; x < right; ++x) {
            visit(Point{static_cast<float>(x) + kHalfPixel, static_cast<float>(y) + kHalfPixel},
                  &m_pixels[(std::size_t{y} * m_width + x) * 3]);
        }
    }
}

void CCanvas::Paint(Point topLeft, Point bottomRight, const std::function<Ink(Point)>& shader)
{
    // A box without width or height visits no pixel, so the divisions below never meet a zero.
    const Point size{bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    ForEachPixel(topLeft, bottomRight, [&](Point at, std::uint8_t* pixel) {
        Blend(pixel, shader({(at.x - topLeft.x) / size.x, (at.y - topLeft.y) / size.y}), 1);
    });
}

void CCanvas::Fill(Point topLeft, Point bottomRight, const Ink& ink)
{
    ForEachPixel(topLeft, bottomRight, [&](Point, std::uint8_t* pixel) { Blend(pixel, ink, 1); });
}

void CCanvas::Stroke(Point from, Point to, float thickness, const Ink& ink)
{
    const Point run{to.x - from.x, to.y - from.y};
    const float lengthSquared = run.x * run.x + run.y * run.y;
    // The edge fades over the last pixel of the reach. At thickness 2 the reach is 1.5: ink is
    // full up to 0.5 from the line, half at 1 and gone at 1.5.
    const float reach = thickness / 2 + kHalfPixel;
    const Point topLeft{std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach};
    // The extra 1 makes up for the fraction that clipping cuts off the exclusive end.
    const Point bottomRight{std::max(from.x, to.x) + reach + 1, std::max(from.y, to.y) + reach + 1};
    ForEachPixel(topLeft, bottomRight, [&](Point at, std::uint8_t* pixel) {
        const Point offset{at.x - from.x, at.y - from.y};
        // The nearest point of the segment, as a share of its length. Holding it to 0 and 1 rounds
        // the ends, and a segment of no length becomes a dot.
        const float along =
            lengthSquared > 0 ? std::clamp((offset.x * run.x + offset.y * run.y) / lengthSquared, 0.f, 1.f) : 0;
        const Point away{offset.x - along * run.x, offset.y - along * run.y};
        const float distanceSquared = away.x * away.x + away.y * away.y;
        if (distanceSquared < reach * reach)
            Blend(pixel, ink, std::min(reach - std::sqrt(distanceSquared), 1.f));
    });
}

Page CCanvas::TakePage()
{
    return RawPage(ColorMode::Color, m_width, std::move(m_pixels));
}

Ink Mix(const Ink& from, const Ink& to, float share)
{
    const float t = std::clamp(share, 0.f, 1.f);
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

} // namespace Rig
