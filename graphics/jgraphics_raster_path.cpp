// Paths made fit for the toolkit's rasteriser. It flattens a path into edges and steps along
// each in 1/256 pixel, in ints: a point beyond a few million pixels overflows there. A path
// within that is filled as it is; one beyond it is flattened here as the rasteriser flattens it
// and cut to the area that can be seen.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/jgraphics_internal.h"

namespace rux::graphics {

namespace {

// The cut is this far outside the visible area, so that no visible pixel sees its edges.
constexpr float kCutMargin = 4;

using Polygon = std::vector<juce::Point<double>>;

bool beyond(float x, float y) {
    return !(std::fabs(x) < kDeviceCoordinateLimit && std::fabs(y) < kDeviceCoordinateLimit);
}

// The path flattened through the transform as the rasteriser flattens it, one polygon a
// sub-path; whether any edge is beyond the coordinates is noted.
std::vector<Polygon> flatten(const juce::Path &path, const juce::AffineTransform &t, bool &far) {
    std::vector<Polygon> polygons;
    juce::PathFlatteningIterator it(path, t);
    while (it.next()) {
        if (it.subPathIndex == 0 || polygons.empty()) polygons.push_back({{it.x1, it.y1}});
        polygons.back().push_back({it.x2, it.y2});
        far = far || beyond(it.x1, it.y1) || beyond(it.x2, it.y2);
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

void add_polygon(juce::Path &out, const Polygon &poly) {
    if (poly.size() < 2) return;
    auto f = [](double v) { return static_cast<float>(v); };
    out.startNewSubPath(f(poly[0].x), f(poly[0].y));
    for (size_t i = 1; i < poly.size(); ++i) out.lineTo(f(poly[i].x), f(poly[i].y));
    out.closeSubPath();
}

bool finite(const juce::Rectangle<float> &r) {
    return std::isfinite(r.getX()) && std::isfinite(r.getY()) && std::isfinite(r.getWidth()) &&
           std::isfinite(r.getHeight());
}

// What the rasteriser is to fill for a path through a transform: the path as it is; the polygon
// made from it in device coordinates, cut to the visible area; or nothing.
enum class RasterPath { kAsItIs, kMade, kNothing };

RasterPath raster_path(const juce::Path &path, const juce::AffineTransform &t, const juce::Rectangle<float> &visible,
                       juce::Path &made) {
    bool far = false;
    const std::vector<Polygon> polygons = flatten(path, t, far);
    if (!far) return RasterPath::kAsItIs;
    made.clear();
    made.setUsingNonZeroWinding(path.isUsingNonZeroWinding());
    const juce::Rectangle<double> area = visible.expanded(kCutMargin).toDouble();
    for (const Polygon &poly : polygons) add_polygon(made, cut(poly, area));
    return made.isEmpty() ? RasterPath::kNothing : RasterPath::kMade;
}

}  // namespace

void fill_path(juce::Graphics &gfx, const juce::Path &path, const juce::AffineTransform &t) {
    if (path.isEmpty() || !finite(path.getBoundsTransformed(t))) return;
    juce::Path made;
    const RasterPath use = raster_path(path, t, gfx.getClipBounds().toFloat(), made);
    if (use == RasterPath::kNothing) return;
    const juce::Path &fill = use == RasterPath::kMade ? made : path;
    const juce::AffineTransform ft = use == RasterPath::kMade ? juce::AffineTransform() : t;
    const juce::Rectangle<int> area = fill.getBoundsTransformed(ft).getSmallestIntegerContainer().expanded(1);
    gfx.saveState();
    if (gfx.reduceClipRegion(area)) gfx.fillPath(fill, ft);
    gfx.restoreState();
}

}  // namespace rux::graphics
