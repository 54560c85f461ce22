// Hit tests and measurements: points in the path and in rectangles, the path's extents, and
// the two shape helpers the patcher shares (a diagonal hatch and a rectangle overlap test).
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// More lines than this are not a hatch any more.
constexpr double kMaxHatchLines = 1048576;

juce::Point<float> to_canvas(t_jgraphics *g, double x, double y) {
    float px = static_cast<float>(x), py = static_cast<float>(y);
    g->state->user.transformPoint(px, py);
    return {px, py};
}

}  // namespace

extern "C" {

RUX_API long jgraphics_in_fill(t_jgraphics *g, double x, double y) {
    juce::Path scratch;
    return rux::graphics::path_fill_form(g->path, scratch).contains(to_canvas(g, x, y));
}

RUX_API long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2) {
    return g->path.intersectsLine(juce::Line<float>(to_canvas(g, x1, y1), to_canvas(g, x2, y2)));
}

RUX_API void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2) {
    const juce::Rectangle<float> b = g->path.getBounds();
    float ax = b.getX(), ay = b.getY(), bx = b.getX() + b.getWidth(), by = b.getY() + b.getHeight();
    g->state->user_inverse.transformPoint(ax, ay);
    g->state->user_inverse.transformPoint(bx, by);
    *x1 = ax;
    *y1 = ay;
    *x2 = bx;
    *y2 = by;
}

RUX_API long jgraphics_ptinrect(t_pt pt, t_rect rect) {
    return pt.x >= rect.x && pt.x < rect.x + rect.width && pt.y >= rect.y && pt.y < rect.y + rect.height;
}

RUX_API long jgraphics_ptinroundedrect(t_pt pt, t_rect r, double ovalwidth, double ovalheight) {
    if (!jgraphics_ptinrect(pt, r)) return 0;
    const double cw = ovalwidth, ch = ovalheight;
    if (2 * cw <= r.width && jgraphics_ptinrect(pt, t_rect{r.x + cw, r.y, r.width - 2 * cw, r.height})) return 1;
    if (2 * ch <= r.height && jgraphics_ptinrect(pt, t_rect{r.x, r.y + ch, r.width, r.height - 2 * ch})) return 1;
    juce::Path p;
    p.addRoundedRectangle(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                          static_cast<float>(r.height), static_cast<float>(cw), static_cast<float>(ch));
    return p.contains(static_cast<float>(pt.x), static_cast<float>(pt.y));
}

long jgraphics_rectintersectsrect(t_rect a, t_rect b) {
    const bool overlap = a.x + a.width > b.x && a.y + a.height > b.y && a.x < b.x + b.width &&
                         a.y < b.y + b.height && a.width > 0 && a.height > 0;
    return overlap ? -1 : 0;
}

void jgraphics_diagonal_hatch(double linewidth, double top, double scale, double extent, t_jgraphics *g) {
    jgraphics_save(g);
    jgraphics_scale(g, scale, scale);
    jgraphics_set_line_width(g, linewidth / scale);
    const double spacing = 2.5 * linewidth / scale;
    const double limit = std::fmax(2 * extent / scale, 2 * scale / extent);
    // A spacing that is not positive, or a limit that is not finite, would never end the walk.
    if (spacing > 0 && std::isfinite(spacing) && std::isfinite(limit) && limit / spacing <= kMaxHatchLines) {
        const double run = extent / scale;
        for (double i = 0, x = 0; x < limit; ++i, x = i * spacing) {
            jgraphics_move_to(g, x, top);
            jgraphics_line_to(g, x - run, top + run);
            jgraphics_stroke(g);
        }
    }
    jgraphics_restore(g);
}

}  // extern "C"
