/*
 * Draws the built-in test page on one canvas: a heading, a computed landscape, a paragraph, named
 * colour patches, and scales of grey and fine bars. Fill and WriteLine take positions in pixels,
 * while the functions given to Paint compute a colour from a point in shares of their box. Texts
 * must keep to the characters that Lettering.cpp has, or gaps appear in them.
 */
#include "rig/frontend/SamplePage.h"

#include "rig/frontend/Lettering.h"

#include <algorithm>
#include <cmath>

namespace Rig {

namespace {

// The numbers in this file are the drawing itself, in pixels or in shares of a box.
constexpr unsigned kWidth = 2550;
constexpr unsigned kHeight = 3300;
// Both margins are 225 pixels, or 0.75 inch at 300 dpi.
constexpr float kLeft = 225;
constexpr float kRight = 2325;

constexpr Ink kBlack{0, 0, 0};
constexpr Ink kWhite{255, 255, 255};
constexpr Ink kNavy{24, 36, 72};
constexpr Ink kSlate{104, 114, 134};
constexpr Ink kCoral{240, 96, 80};

// The name is also the printed label.
struct Patch {
    std::string_view name;
    Ink ink;
};

constexpr Patch kPatches[] = {{"red", {226, 44, 52}},   {"yellow", {252, 208, 32}}, {"green", {36, 168, 92}},
                              {"cyan", {20, 182, 222}}, {"blue", {40, 78, 196}},    {"magenta", {212, 52, 156}}};

constexpr Point kPictureTopLeft{kLeft, 690};
constexpr Point kPictureBottomRight{kRight, 1740};

// Hills at sunset.
Ink Landscape(Point at)
{
    // The picture is 1050 pixels high. A distance in shares times this is a distance in pixels, so
    // a Mix by it passes from one colour to the other within a pixel and gives smooth edges.
    constexpr float kPixelsHigh = kPictureBottomRight.y - kPictureTopLeft.y;
    constexpr int kRanges = 4;

    // The first blend is complete at y = 0.42, and the second runs from 0.36 to 0.64. Outside
    // these the shares leave 0 to 1, so the sky relies on Mix to stop at its end colours.
    Ink ink = Mix(Mix({52, 62, 138}, {238, 118, 122}, at.y * 2.4f), {255, 206, 128}, (at.y - 0.36f) * 3.6f);
    // The box is twice as wide as high, so x is doubled to keep the sun round. Distances are then
    // in shares of the height.
    const Point fromSun{(at.x - 0.68f) * 2, at.y - 0.44f};
    const float sunDistance = std::sqrt(fromSun.x * fromSun.x + fromSun.y * fromSun.y);
    const float glow = std::max(0.f, 1 - sunDistance * 1.9f);
    // The disc has a radius of 0.13 of the height, about 136 pixels. The glow around it fades out
    // at 1 / 1.9 = 0.53.
    ink = Mix(Mix(ink, {255, 222, 150}, glow * glow), {255, 246, 214}, (0.13f - sunDistance) * kPixelsHigh);

    // From the farthest range to the nearest, so that nearer hills cover those behind.
    for (int range = 0; range < kRanges; ++range) {
        const auto depth = static_cast<float>(range);
        const float base = 0.56f + 0.105f * depth;
        // The two waves lift a ridge by at most 0.05 + 0.02 above its base, so this point is still
        // sky. Later ranges have lower bases, and the loop can end.
        if (at.y < base - 0.08f)
            break;
        // Nearer ranges get longer waves, and the shifts keep the ridges from running in parallel.
        const float ridge = base + 0.05f * std::sin(at.x * (9 - 1.5f * depth) + 2.3f * depth + 1.6f) +
                            0.02f * std::sin(at.x * (23 - 4 * depth) + 4 * depth);
        const Ink hill = Mix({196, 104, 136}, kNavy, depth / (kRanges - 1));
        // Haze thickens below the ridge, by a factor of 1.5 for the farthest range down to 0 for
        // the nearest, which stays plain navy.
        ink =
            Mix(ink, Mix(hill, {236, 150, 140}, (at.y - ridge) * (1.5f - 0.5f * depth)), (at.y - ridge) * kPixelsHigh);
    }
    return ink;
}

void DrawHeading(CCanvas& canvas)
{
    canvas.Fill({kLeft, 225}, {kLeft + 240, 249}, kCoral);
    WriteLine(canvas, {kLeft + 10, 470}, {140, 19, kNavy}, "Scanner test page");
    WriteLine(canvas, {kLeft + 4, 600}, {44, 5, kSlate}, "KW5172, from the glass to your screen");
}

void DrawParagraph(CCanvas& canvas)
{
    float baseline = 1890;
    for (const char* line : {"This page lay in a simulated scanner. The driver found the device,",
                             "read its capabilities, started a job and handed the picture over,",
                             "line by line. If the letters are sharp, the hills are smooth and each",
                             "colour below matches its name, every byte has arrived in its place."}) {
        WriteLine(canvas, {kLeft + 4, baseline}, {44, 5, kNavy}, line);
        // The baselines are 1890, 1976, 2062 and 2148, which leaves room above the patches at
        // 2280.
        baseline += 86;
    }
}

void DrawPatches(CCanvas& canvas)
{
    constexpr float kGap = 30;
    // One gap is added because the last patch needs none after it: (2100 + 30) / 6 = 355, and the
    // sixth patch ends at 225 + 5 * 355 + 325 = 2325, the right margin.
    constexpr float kPitch = (kRight - kLeft + kGap) / std::size(kPatches);
    float left = kLeft;
    for (const Patch& patch : kPatches) {
        canvas.Fill({left, 2280}, {left + kPitch - kGap, 2500}, patch.ink);
        canvas.Fill({left, 2500}, {left + kPitch - kGap, 2560}, Mix(patch.ink, kWhite, 0.6f));
        WriteLine(canvas, {left + 3, 2625}, {34, 4, kSlate}, patch.name);
        left += kPitch;
    }
}

// Sixteen greys above bars that grow ever finer.
void DrawScales(CCanvas& canvas)
{
    // Rounding down gives the shares 0/16 to 15/16, so the last step is a light grey and not
    // white.
    canvas.Paint({kLeft, 2720}, {kRight, 2830},
                 [](Point at) { return Mix(kBlack, kWhite, std::floor(at.x * 16) / 16); });
    // The bars shrink from about 82 pixels a period at the left to 13 at the right. The factor 3
    // drives most of the wave past the ends of Mix, for steep edges.
    canvas.Paint({kLeft, 2860}, {kRight, 2950},
                 [](Point at) { return Mix(kNavy, kWhite, 0.5f - 3 * std::sin(at.x * (160 + 420 * at.x))); });
    WriteLine(canvas, {kLeft + 3, 3075}, {30, 3.5f, kSlate}, "The quick brown fox jumps over the lazy dog.");
}

} // namespace

Page SamplePage()
{
    CCanvas canvas(kWidth, kHeight);
    // The parts lie in separate bands down the page, so their order does not matter.
    DrawHeading(canvas);
    canvas.Paint(kPictureTopLeft, kPictureBottomRight, Landscape);
    DrawParagraph(canvas);
    DrawPatches(canvas);
    DrawScales(canvas);
    return canvas.TakePage();
}

} // namespace Rig
