// Paths made fit for the toolkit's rasteriser. It flattens a path into edges and steps along
// each in 1/256 pixel, in ints: a point beyond a few million pixels overflows there, and so does
// the slope of an edge that rises less than a step over its run (its run divided by its rise).
// A path free of both is filled as it is; one that has either is flattened here as the rasteriser
// flattens it, cut to the area that can be seen where it reaches beyond the rasteriser, and each
// such nearly level edge is made a step at its middle, which keeps the area under it.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace rux::graphics {

namespace {

// Slopes the rasteriser's step computation holds with room to spare.
constexpr double kMostSlope = 1 << 30;
// The cut is this far outside the visible area, so that no visible pixel sees its edges.
constexpr float kCutMargin = 4;

using Polygon = std::vector<juce::Point<double>>;

bool beyond(float x, float y) {
    return !(std::fabs(x) < kDeviceCoordinateLimit && std::fabs(y) < kDeviceCoordinateLimit);
}

// Whether the rasteriser would step along this edge with a slope it cannot hold: it steps only
// edges whose ends fall on different 1/256 rows, and divides as here.
bool too_level(float x1, float y1, float x2, float y2) {
    if (juce::roundToInt(y1 * 256.0f) == juce::roundToInt(y2 * 256.0f)) return false;
    const double slope = (x2 - x1) / (y2 - y1);
    return !(std::fabs(slope) < kMostSlope);
}

// What the rasteriser would meet flattening the path through the transform: an edge beyond the
// coordinates, one too level, or an end that is no finite number. Most paths meet none, and are
// filled as they are without being kept here.
void scan(const juce::Path &path, const juce::AffineTransform &t, bool &far, bool &level, bool &unbounded) {
    juce::PathFlatteningIterator it(path, t);
    while (it.next()) {
        far = far || beyond(it.x1, it.y1) || beyond(it.x2, it.y2);
        level = level || too_level(it.x1, it.y1, it.x2, it.y2);
        unbounded = unbounded || !std::isfinite(it.x1) || !std::isfinite(it.y1) || !std::isfinite(it.x2) ||
                    !std::isfinite(it.y2);
    }
}

// The path flattened through the transform as the rasteriser flattens it, one polygon a sub-path.
std::vector<Polygon> flatten(const juce::Path &path, const juce::AffineTransform &t) {
    std::vector<Polygon> polygons;
    juce::PathFlatteningIterator it(path, t);
    while (it.next()) {
        if (it.subPathIndex == 0 || polygons.empty()) polygons.push_back({{it.x1, it.y1}});
        polygons.back().push_back({it.x2, it.y2});
    }
    return polygons;
}

// One side of the polygon's cut (the closed polygon against a half-plane): keeps the points on the
// inner side and adds those where edges cross it. The winding around any point inside stays.
template <typename Inside, typename Cross>
Polygon cut_side(const Polygon &in, Inside inside, Cross cross) {
    Polygon out;
    if (in.empty()) return out;
    juce::Point<double> prev = in.back();
    for (const juce::Point<double> &p : in) {
        const bool now = inside(p), before = inside(prev);
        if (now != before) out.push_back(cross(prev, p));
        if (now) out.push_back(p);
        prev = p;
    }
    return out;
}

Polygon cut(const Polygon &poly, const juce::Rectangle<double> &r) {
    auto at_x = [](double x) {
        return [x](juce::Point<double> a, juce::Point<double> b) {
            return juce::Point<double>(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
        };
    };
    auto at_y = [](double y) {
        return [y](juce::Point<double> a, juce::Point<double> b) {
            return juce::Point<double>(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y);
        };
    };
    Polygon p = cut_side(poly, [&](juce::Point<double> q) { return q.x >= r.getX(); }, at_x(r.getX()));
    p = cut_side(p, [&](juce::Point<double> q) { return q.x <= r.getRight(); }, at_x(r.getRight()));
    p = cut_side(p, [&](juce::Point<double> q) { return q.y >= r.getY(); }, at_y(r.getY()));
    return cut_side(p, [&](juce::Point<double> q) { return q.y <= r.getBottom(); }, at_y(r.getBottom()));
}

// Adds the polygon to the path, each too level edge as a level run to its middle, a vertical
// step and a level run to its end.
void add_polygon(juce::Path &out, const Polygon &poly) {
    if (poly.size() < 2) return;
    auto f = [](double v) { return static_cast<float>(v); };
    out.startNewSubPath(f(poly[0].x), f(poly[0].y));
    for (size_t i = 0; i < poly.size(); ++i) {
        const juce::Point<float> a(f(poly[i].x), f(poly[i].y));
        const juce::Point<double> &next = poly[(i + 1) % poly.size()];
        const juce::Point<float> b(f(next.x), f(next.y));
        if (too_level(a.x, a.y, b.x, b.y)) {
            const float middle = f((double{a.x} + b.x) / 2);
            out.lineTo(middle, a.y);
            out.lineTo(middle, b.y);
        }
        out.lineTo(b);
    }
    out.closeSubPath();
}

bool finite(const juce::Rectangle<float> &r) {
    return std::isfinite(r.getX()) && std::isfinite(r.getY()) && std::isfinite(r.getWidth()) &&
           std::isfinite(r.getHeight());
}

// What the rasteriser is to fill for a path through a transform: the path as it is; the polygon
// made from it in device coordinates, cut to the visible area where it reaches beyond the
// rasteriser's coordinates and with its nearly level edges made steps; or nothing (a path with a
// point at infinity or not a number has no area, even where its bounds, which pass over such a
// point, are finite).
enum class RasterPath { kAsItIs, kMade, kNothing };

RasterPath raster_path(const juce::Path &path, const juce::AffineTransform &t, const juce::Rectangle<float> &bounds,
                       const juce::Rectangle<float> &visible, juce::Path &made) {
    // The bounds (the path's through the transform) also take in points that start no edge (a
    // lone move far away), which the rasteriser's own bounds of the path would overflow on.
    bool far = beyond(bounds.getX(), bounds.getY()) || beyond(bounds.getRight(), bounds.getBottom());
    bool level = false, unbounded = false;
    scan(path, t, far, level, unbounded);
    if (unbounded) return RasterPath::kNothing;
    if (!far && !level) return RasterPath::kAsItIs;
    const std::vector<Polygon> polygons = flatten(path, t);
    made.clear();
    made.setUsingNonZeroWinding(path.isUsingNonZeroWinding());
    const juce::Rectangle<double> area = visible.expanded(kCutMargin).toDouble();
    for (const Polygon &poly : polygons) add_polygon(made, far ? cut(poly, area) : poly);
    return made.isEmpty() ? RasterPath::kNothing : RasterPath::kMade;
}

}  // namespace

bool path_is_finite(const juce::Path &path, const juce::AffineTransform &t) {
    auto finite_point = [&t](float x, float y) {
        t.transformPoint(x, y);
        return std::isfinite(x) && std::isfinite(y);
    };
    juce::Path::Iterator it(path);
    while (it.next()) {
        using E = juce::Path::Iterator::PathElementType;
        if (it.elementType == E::closePath) continue;
        if (!finite_point(it.x1, it.y1)) return false;
        if ((it.elementType == E::quadraticTo || it.elementType == E::cubicTo) && !finite_point(it.x2, it.y2))
            return false;
        if (it.elementType == E::cubicTo && !finite_point(it.x3, it.y3)) return false;
    }
    return true;
}

void fill_path(juce::Graphics &gfx, const juce::Path &path, const juce::AffineTransform &t) {
    if (path.isEmpty()) return;
    const juce::Rectangle<float> bounds = path.getBoundsTransformed(t);
    if (!finite(bounds)) return;
    juce::Path made;
    const RasterPath use = raster_path(path, t, bounds, gfx.getClipBounds().toFloat(), made);
    if (use == RasterPath::kNothing) return;
    const juce::Path &fill = use == RasterPath::kMade ? made : path;
    const juce::AffineTransform ft = use == RasterPath::kMade ? juce::AffineTransform() : t;
    const juce::Rectangle<int> area = fill.getBoundsTransformed(ft).getSmallestIntegerContainer().expanded(1);
    gfx.saveState();
    if (gfx.reduceClipRegion(area)) gfx.fillPath(fill, ft);
    gfx.restoreState();
}

}  // namespace rux::graphics
