// Patterns: solid colours, linear and radial gradients and tiled images, each making the
// toolkit brush that fills, strokes and paints use.
#include <algorithm>
#include <cmath>

#include "graphics/enum_number.h"
#include "graphics/jgraphics/jgraphics_pattern.h"

namespace {

// A transformed tile larger than this on a side is not made: the allocation would fail.
constexpr float kMaxTileSide = 8192;
// Device lengths of gradients that the toolkit's colour table sizing holds (three entries a
// pixel in an int) with room to spare.
constexpr double kMostGradientLength = 1 << 24;

}  // namespace

t_jpattern_solid::t_jpattern_solid(const t_jrgba &c) : t_jpattern(JGRAPHICS_EXTEND_NONE), colour(c) {}

t_jgraphics_pattern_type t_jpattern_solid::type() const { return JGRAPHICS_PATTERN_TYPE_SOLID; }

const juce::FillType &t_jpattern_solid::make_brush(const juce::AffineTransform &, double opacity,
                                                   const juce::Rectangle<float> &) {
    if (!brush) {
        clamped = jrgba_to_colour(&colour);
        brush = std::make_unique<juce::FillType>(clamped);
    }
    brush->setColour(clamped.withMultipliedAlpha(static_cast<float>(opacity)));
    return *brush;
}

t_jpattern_gradient::t_jpattern_gradient(float x1, float y1, float x2, float y2, bool radial)
    : t_jpattern(JGRAPHICS_EXTEND_PAD) {
    gradient.point1 = {x1, y1};
    gradient.point2 = {x2, y2};
    gradient.isRadial = radial;
}

void t_jpattern_gradient::add_stop(double offset, juce::Colour colour) {
    offset = juce::jlimit(0.0, 1.0, offset);
    auto at = std::upper_bound(stops.begin(), stops.end(), offset,
                               [](double o, const Stop &s) { return o < s.offset; });
    stops.insert(at, Stop{offset, colour});
    // The toolkit starts a gradient at its stop at 0 (a second one there replaces the first) and
    // holds the last colour after the last stop; the colours beyond the given stops are held flat.
    gradient.clearColours();
    if (stops.front().offset > 0) gradient.addColour(0, stops.front().colour);
    for (const Stop &s : stops) gradient.addColour(s.offset, s.colour);
    if (stops.back().offset < 1) gradient.addColour(1, stops.back().colour);
    brush.reset();
}

t_jgraphics_pattern_type t_jpattern_gradient::type() const {
    return gradient.isRadial ? JGRAPHICS_PATTERN_TYPE_RADIAL : JGRAPHICS_PATTERN_TYPE_LINEAR;
}

juce::Colour t_jpattern_gradient::colour_at(juce::Point<float> at, juce::Point<float> start,
                                            juce::Point<float> end) const {
    const double dx = double{end.x} - start.x, dy = double{end.y} - start.y;
    const double ax = double{at.x} - start.x, ay = double{at.y} - start.y;
    const double position = gradient.isRadial ? std::hypot(ax, ay) / std::hypot(dx, dy)
                                              : (ax * dx + ay * dy) / (dx * dx + dy * dy);
    return gradient.getColourAtPosition(std::isfinite(position) ? juce::jlimit(0.0, 1.0, position) : 0.0);
}

// Every request makes a new brush: the transform differs from one fill to the next.
const juce::FillType &t_jpattern_gradient::make_brush(const juce::AffineTransform &t, double opacity,
                                                      const juce::Rectangle<float> &visible) {
    const float alpha = static_cast<float>(opacity);
    // The toolkit needs two stops to interpolate: with none a gradient paints nothing, with one
    // it paints that colour.
    if (stops.empty()) {
        brush = std::make_unique<juce::FillType>(juce::Colours::transparentBlack);
    } else if (stops.size() == 1) {
        brush = std::make_unique<juce::FillType>(stops.front().colour.withMultipliedAlpha(alpha));
    } else {
        const juce::AffineTransform to_device = matrix.inverted().followedBy(t);
        const juce::Point<float> start = gradient.point1.transformedBy(to_device);
        const juce::Point<float> end = gradient.point2.transformedBy(to_device);
        if (std::hypot(double{end.x} - start.x, double{end.y} - start.y) < kMostGradientLength) {
            brush = std::make_unique<juce::FillType>(gradient);
            brush->transform = to_device;
            brush->setOpacity(alpha);
        } else {
            // Longer than the toolkit sizes its colour table for (in an int), or not a length:
            // over any picture such a gradient shows one colour, the one at the visible centre.
            brush = std::make_unique<juce::FillType>(colour_at(visible.getCentre(), start, end).withMultipliedAlpha(alpha));
        }
    }
    return *brush;
}

t_jpattern_image::t_jpattern_image(t_jsurface *s)
    : t_jpattern(JGRAPHICS_EXTEND_NONE), surface(jgraphics_surface_reference(s)), source(s->image) {}

t_jpattern_image::~t_jpattern_image() {
    transformed = juce::Image();
    jgraphics_surface_destroy(surface);
}

t_jgraphics_pattern_type t_jpattern_image::type() const { return JGRAPHICS_PATTERN_TYPE_SURFACE; }

// The first request makes the brush; later ones reuse it whatever transform they bring.
const juce::FillType &t_jpattern_image::make_brush(const juce::AffineTransform &t, double opacity,
                                                   const juce::Rectangle<float> &) {
    if (!brush) brush = std::make_unique<juce::FillType>(build(t));
    // A colour brush is the transparent one of tiles that cover nothing: an opacity would make it
    // opaque black.
    if (!brush->isColour()) brush->setOpacity(static_cast<float>(opacity));
    return *brush;
}

juce::FillType t_jpattern_image::build(const juce::AffineTransform &t) {
    if (!source.isValid()) return juce::FillType(juce::Colours::transparentBlack);
    const juce::AffineTransform m = matrix.inverted().followedBy(t);
    // Tiles through a transform with a number that is no finite number, or one that flattens
    // them to a line, cover nothing; the toolkit would invert the transform into such numbers.
    const float det = m.getDeterminant();
    if (!std::isfinite(m.mat00) || !std::isfinite(m.mat01) || !std::isfinite(m.mat02) || !std::isfinite(m.mat10) ||
        !std::isfinite(m.mat11) || !std::isfinite(m.mat12) || !std::isfinite(det) || det == 0)
        return juce::FillType(juce::Colours::transparentBlack);
    if (m.isIdentity())
        return juce::FillType(source, juce::AffineTransform::translation(static_cast<float>(anchor_x),
                                                                          static_cast<float>(anchor_y)));
    cached = m;
    juce::Image argb = source;
    if (argb.getFormat() != juce::Image::ARGB) {
        argb = juce::Image(juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
        juce::Graphics(argb).drawImageAt(source, 0, 0, false);
    }
    const float w0 = static_cast<float>(argb.getWidth()), h0 = static_cast<float>(argb.getHeight());
    const juce::Rectangle<float> box = juce::Rectangle<float>(0, 0, w0, h0).transformedBy(m);
    if (!std::isfinite(box.getX()) || !std::isfinite(box.getY()) || !std::isfinite(box.getWidth()) ||
        !std::isfinite(box.getHeight()) || box.getWidth() > kMaxTileSide || box.getHeight() > kMaxTileSide) {
        // Too large to draw beforehand: the toolkit transforms the tiles while it fills.
        return juce::FillType(argb, m);
    }
    anchor_x = box.getX();
    anchor_y = box.getY();
    const int w = juce::jmax(1, static_cast<int>(box.getWidth()));
    const int h = juce::jmax(1, static_cast<int>(box.getHeight()));
    transformed = juce::Image(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics tg(transformed);
        const juce::AffineTransform place = m.translated(-box.getX(), -box.getY());
        // The tile and its four neighbours, so that the tile's seams are filled.
        const float offsets[5][2] = {{0, 0}, {w0, 0}, {-w0, 0}, {0, h0}, {0, -h0}};
        for (const auto &o : offsets)
            tg.drawImageTransformed(argb, juce::AffineTransform::translation(o[0], o[1]).followedBy(place), false);
    }
    return juce::FillType(transformed, juce::AffineTransform::translation(static_cast<float>(anchor_x),
                                                                          static_cast<float>(anchor_y)));
}

namespace rux::graphics {

void pattern_release(t_jpattern *p) {
    if (p && --p->refcount <= 0) delete p;
}

}  // namespace rux::graphics

extern "C" {

RUX_API t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha) {
    return new t_jpattern_solid(t_jrgba{red, green, blue, alpha});
}

RUX_API t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface) {
    if (!surface) return nullptr;
    return new t_jpattern_image(surface);
}

RUX_API t_jpattern *jgraphics_pattern_create_linear(double x0, double y0, double x1, double y1) {
    return new t_jpattern_gradient(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                   static_cast<float>(y1), false);
}

RUX_API t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double radius0, double cx1, double cy1,
                                                    double radius1) {
    auto *p = new t_jpattern_gradient(static_cast<float>(cx0), static_cast<float>(cy0), static_cast<float>(cx1),
                                      static_cast<float>(cy1), true);
    p->radius0 = static_cast<float>(radius0);
    p->radius1 = static_cast<float>(radius1);
    return p;
}

RUX_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern *pattern, double offset, double red, double green,
                                                   double blue, double alpha) {
    auto *gp = dynamic_cast<t_jpattern_gradient *>(pattern);
    if (!gp || std::isnan(offset)) return;
    gp->add_stop(offset, jgraphics_rgba_to_colour(red, green, blue, alpha));
}

RUX_API t_jpattern *jgraphics_pattern_reference(t_jpattern *pattern) {
    if (pattern) ++pattern->refcount;
    return pattern;
}

RUX_API void jgraphics_pattern_destroy(t_jpattern *pattern) { rux::graphics::pattern_release(pattern); }

RUX_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *pattern) { return pattern->type(); }

RUX_API void jgraphics_pattern_set_extend(t_jpattern *pattern, t_jgraphics_extend extend) {
    pattern->extend = rux::graphics::enum_number(extend);
}

RUX_API t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *pattern) {
    return static_cast<t_jgraphics_extend>(pattern->extend);
}

RUX_API void jgraphics_pattern_set_matrix(t_jpattern *pattern, const t_jmatrix *matrix) {
    pattern->matrix = jgraphics_matrix_to_transform(matrix);
}

RUX_API void jgraphics_pattern_get_matrix(t_jpattern *pattern, t_jmatrix *matrix) {
    jgraphics_transform_to_matrix(pattern->matrix, matrix);
}

}  // extern "C"
