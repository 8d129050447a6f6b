/*
 * Draws text as strokes, without fonts. A table built on first use maps a character to a width and
 * a set of paths, in units where a capital is 15 high. WriteLine looks up the characters in turn,
 * scales their points to pixels, turns them the right way up for the canvas and strokes from point
 * to point. It then moves its own copy of the start to the right for the next character.
 */
#include "rig/frontend/Lettering.h"

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace Rig {

namespace {

// Glyphs are drawn with y upwards from the baseline: small letters reach 10, capitals 15 and descenders -5.
constexpr float kCapitalHeight = 15;
// In glyph units, like the widths: at a pen size of 44 it is about 10 pixels.
constexpr float kLetterGap = 3.4f;
// Added without a letter gap. The letter before has already added its own, so words stand 3.4 +
// 6.5 = 9.9 units apart.
constexpr float kBlankWidth = 6.5f;
// A full circle gets corners 15 degrees apart.
constexpr int kArcSteps = 24;

using Path = std::vector<Point>;

// The pen is lifted between paths and stays down within one.
struct Glyph {
    // How far the next letter moves on, not the extent of the strokes: the bar of the T reaches 10
    // with a width of 8.5.
    float width;
    std::vector<Path> paths;
};

// Part of an ellipse, between two angles in degrees.
Path Arc(Point centre, Point radius, float from, float to)
{
    Path path;
    for (int step = 0; step <= kArcSteps; ++step) {
        // Zero degrees points right and 90 up. From 0 to 180, step 6 of 24 is at 45 degrees. With
        // from above to, the arc runs clockwise, as in the lower half of the s. Both ends are
        // included, so arcs can meet lines exactly.
        const float angle = std::lerp(from, to, static_cast<float>(step) / kArcSteps) * std::numbers::pi_v<float> / 180;
        path.push_back({centre.x + radius.x * std::cos(angle), centre.y + radius.y * std::sin(angle)});
    }
    return path;
}

Path Line(float x1, float y1, float x2, float y2)
{
    return {{x1, y1}, {x2, y2}};
}

Path Dot(float x, float y)
{
    return Arc({x, y}, {0.25f, 0.25f}, 0, 360);
}

// The map is filled once, on the first call, and later calls return the same one. A character
// added here is drawn without a change elsewhere.
const std::map<char, Glyph>& Glyphs()
{
    // Spans 0 to 9 across and 0 to 10 up, so a stem at x = 0 or x = 9 just touches it.
    static const Path bowl = Arc({4.5f, 5}, {4.5f, 5}, 0, 360);
    // Ends at (8, 6), where the right stems of h and n begin.
    static const Path shoulder = Arc({4, 6}, {4, 4}, 0, 180);
    static const std::map<char, Glyph> glyphs = {
        {'a', {9, {bowl, Line(9, 10, 9, 0)}}},
        {'b', {9, {bowl, Line(0, 15, 0, 0)}}},
        {'c', {7.6f, {Arc({4.7f, 5}, {4.7f, 5}, 48, 312)}}},
        {'d', {9, {bowl, Line(9, 15, 9, 0)}}},
        {'e', {8.8f, {Arc({4.5f, 5}, {4.5f, 5}, 2, 322), Line(0, 5.2f, 9, 5.2f)}}},
        {'f', {4.6f, {Arc({4.5f, 12}, {3, 3}, 75, 180), Line(1.5f, 12, 1.5f, 0), Line(-0.5f, 10, 5, 10)}}},
        {'g', {9, {bowl, Line(9, 10, 9, -1), Arc({4.5f, -1}, {4.5f, 4}, 210, 360)}}},
        {'h', {8, {shoulder, Line(0, 15, 0, 0), Line(8, 6, 8, 0)}}},
        {'i', {0.6f, {Line(0.3f, 10, 0.3f, 0), Dot(0.3f, 14)}}},
        {'j', {1, {Line(1, 10, 1, -2.5f), Arc({-1.5f, -2.5f}, {2.5f, 2.5f}, 270, 360), Dot(1, 14)}}},
        {'k', {6.6f, {Line(0, 15, 0, 0), Line(6.5f, 10, 0, 3.5f), Line(2.4f, 5.9f, 7, 0)}}},
        {'l', {0.6f, {Line(0.3f, 15, 0.3f, 0)}}},
        {'m',
         {14,
          {Arc({3.5f, 6.5f}, {3.5f, 3.5f}, 0, 180), Arc({10.5f, 6.5f}, {3.5f, 3.5f}, 0, 180), Line(0, 10, 0, 0),
           Line(7, 6.5f, 7, 0), Line(14, 6.5f, 14, 0)}}},
        {'n', {8, {shoulder, Line(0, 10, 0, 0), Line(8, 6, 8, 0)}}},
        {'o', {9.4f, {Arc({4.7f, 5}, {4.8f, 5}, 0, 360)}}},
        {'p', {9, {bowl, Line(0, 10, 0, -5)}}},
        {'q', {9, {bowl, Line(9, 10, 9, -5)}}},
        {'r', {4.4f, {Line(0, 10, 0, 0), Arc({4, 6}, {4, 4}, 75, 180)}}},
        {'s', {6.6f, {Arc({3.3f, 7.55f}, {3.1f, 2.45f}, 30, 270), Arc({3.3f, 2.55f}, {3.3f, 2.55f}, 90, -155)}}},
        {'t', {4.8f, {Line(1.5f, 13.5f, 1.5f, 2.5f), Arc({4, 2.5f}, {2.5f, 2.5f}, 180, 295), Line(-0.5f, 10, 5, 10)}}},
        {'u', {8, {Arc({4, 4}, {4, 4}, 180, 360), Line(0, 10, 0, 4), Line(8, 10, 8, 0)}}},
        {'v', {7.6f, {{{-0.4f, 10}, {3.8f, 0}, {8, 10}}}}},
        {'w', {13, {{{-0.3f, 10}, {3, 0}, {6.5f, 10}, {10, 0}, {13.3f, 10}}}}},
        {'x', {7.5f, {Line(0, 10, 7.5f, 0), Line(0, 0, 7.5f, 10)}}},
        {'y', {7.6f, {Line(-0.4f, 10, 3.8f, 0), Line(8, 10, 1.7f, -5)}}},
        {'z', {7, {{{0, 10}, {7, 10}, {0, 0}, {7, 0}}}}},
        {'I', {0.6f, {Line(0.3f, 15, 0.3f, 0)}}},
        {'K', {9.5f, {Line(0, 15, 0, 0), Line(9.5f, 15, 0, 5), Line(3.6f, 8.8f, 10, 0)}}},
        {'S', {9.5f, {Arc({4.8f, 11.3f}, {4.4f, 3.7f}, 25, 270), Arc({4.8f, 3.8f}, {4.8f, 3.8f}, 90, -160)}}},
        {'T', {8.5f, {Line(0, 15, 10, 15), Line(5, 15, 5, 0)}}},
        {'W', {17, {{{-0.5f, 15}, {4, 0}, {8.5f, 15}, {13, 0}, {17.5f, 15}}}}},
        {'1', {4.5f, {{{0, 12.5f}, {4, 15}, {4, 0}}}}},
        {'2', {9, {Arc({4.4f, 10.8f}, {4.2f, 4.2f}, 160, -42), {{7.5f, 8}, {0, 0}, {9, 0}}}}},
        {'5', {9, {{{8.2f, 15}, {1.6f, 15}, {0.8f, 8.2f}}, Arc({4.2f, 4.8f}, {4.8f, 4.8f}, 135, -150)}}},
        {'7', {8.5f, {{{0, 15}, {9, 15}, {2.5f, 0}}}}},
        {'.', {0.6f, {Dot(0.3f, 0.25f)}}},
        {',', {0.6f, {Line(0.6f, 0.5f, -0.4f, -2.5f)}}},
    };
    return glyphs;
}

} // namespace

void WriteLine(CCanvas& canvas, Point start, const Pen& pen, std::string_view text)
{
    // A size of 30 gives 2 pixels a unit, and so a capital of 30 pixels.
    const float scale = pen.size / kCapitalHeight;
    // Glyphs have y upwards and the canvas downwards, hence the minus. At scale 2 from (100, 200),
    // the point (4, 15) lands on (108, 170). The start is captured by reference, so the lambda
    // follows it along the line.
    const auto place = [&](Point at) { return Point{start.x + at.x * scale, start.y - at.y * scale}; };
    for (const char c : text) {
        const auto glyph = Glyphs().find(c);
        // The space has no glyph either and takes this path.
        if (glyph == Glyphs().end()) {
            start.x += kBlankWidth * scale;
            continue;
        }
        for (const Path& path : glyph->second.paths) {
            for (std::size_t i = 1; i < path.size(); ++i)
                canvas.Stroke(place(path[i - 1]), place(path[i]), pen.thickness, pen.ink);
        }
        start.x += (glyph->second.width + kLetterGap) * scale;
    }
}

} // namespace Rig
