// Filling, stroking and painting with the current source, and the line settings of a state.
#include <cmath>

#include "rux_sysmem.h"
#include "graphics/enum_number.h"
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

using rux::graphics::apply_source;
using rux::graphics::scale_factor;

// Below this fraction of the path's length a dash period no longer advances a float position.
const float kMinDashFraction = 1.0f / 1048576.0f;

// The tests only override the defaults, so a join other than round or bevel comes out mitered, and
// a cap other than round or square comes out butt.
juce::PathStrokeType stroke_type(const t_jgraphics_state *st, float thickness) {
    juce::PathStrokeType::JointStyle join = juce::PathStrokeType::mitered;
    if (st->line_join == JGRAPHICS_LINE_JOIN_ROUND) join = juce::PathStrokeType::curved;
    if (st->line_join == JGRAPHICS_LINE_JOIN_BEVEL) join = juce::PathStrokeType::beveled;
    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::butt;
    if (st->line_cap == JGRAPHICS_LINE_CAP_ROUND) cap = juce::PathStrokeType::rounded;
    if (st->line_cap == JGRAPHICS_LINE_CAP_SQUARE) cap = juce::PathStrokeType::square;
    return juce::PathStrokeType(thickness, join, cap);
}

// The toolkit keeps the winding rule in the path rather than in the Graphics, so the state's rule
// is copied over before the path is used. Any value other than winding selects even-odd.
void use_fill_rule(t_jgraphics *g) { g->path.setUsingNonZeroWinding(g->state->fill_rule == JGRAPHICS_FILL_RULE_WINDING); }

void stroke_solid(t_jgraphics *g) {
    t_jgraphics_state *st = g->state.get();
    // This width is in device pixels: line width 2 under a user scale of 3 and a device scale of 2
    // gives 12.
    const float thickness =
        static_cast<float>(st->line_width * scale_factor(st->user.followedBy(st->device)));
    if (!std::isfinite(thickness)) return;  // no width that is a number: no area
    use_fill_rule(g);
    apply_source(g, 1.0);
    juce::Graphics &gfx = jgraphics_target(g);
    juce::Path outline;
    // The path is taken through the device transform before it is outlined, so the width computed
    // above applies in pixels. The physical scale factor only sets how finely curves are followed.
    stroke_type(st, thickness)
        .createStrokedPath(outline, g->path, st->device, gfx.getInternalContext().getPhysicalPixelScaleFactor());
    // The outline is already in device pixels, so the transform here is the identity; passing the
    // device transform would apply it twice.
    rux::graphics::fill_path(gfx, outline, juce::AffineTransform());
}

// Whether the toolkit's dashing walk ends for these lengths along this path: some length must be
// positive, none may be infinite or not a number, and each positive one must move a float
// position along the whole path.
bool dashes_usable(const float *lengths, int count, const juce::Path &path) {
    const float pathlength = path.getLength();
    // This has to come before the loop: with a length that is not a number, the comparison with
    // least would be false and let every dash through.
    if (!std::isfinite(pathlength)) return false;
    const float least = pathlength * kMinDashFraction;
    bool positive = false;
    for (int i = 0; i < count; ++i) {
        // A value that is not a number would also fail the test for positive below and be passed
        // over unnoticed, so it is rejected first.
        if (!std::isfinite(lengths[i])) return false;
        if (lengths[i] > 0) {
            // On a path 1048576 units long the least usable dash is 1 unit; a dash of 0.5 there
            // makes the whole pattern unusable.
            if (lengths[i] < least) return false;
            positive = true;
        }
    }
    return positive;
}

}  // namespace

namespace rux::graphics {

// Without a source the Graphics keeps whatever fill it had before, and the caller still goes on to
// draw with it.
void apply_source(t_jgraphics *g, double opacity) {
    t_jgraphics_state *st = g->state.get();
    if (st->source) {
        juce::Graphics &gfx = jgraphics_target(g);
        // The pattern transform is the user transform from when the source was set, so later
        // changes to the user transform do not move a gradient or image.
        gfx.setFillType(st->source->make_brush(st->pattern.followedBy(st->device), opacity, gfx.getClipBounds().toFloat()));
    }
}

}  // namespace rux::graphics

extern "C" {

RUX_API void jgraphics_fill_preserve(t_jgraphics *g) {
    use_fill_rule(g);
    apply_source(g, 1.0);
    // The closed copy may live in scratch, so it must outlast the fill below.
    juce::Path scratch;
    // The path is held in canvas space, with the user transform already in its points, so only the
    // device transform is applied here.
    rux::graphics::fill_path(jgraphics_target(g), rux::graphics::path_fill_form(g->path, scratch), g->state->device);
}

RUX_API void jgraphics_fill(t_jgraphics *g) {
    jgraphics_fill_preserve(g);
    rux::graphics::path_clear(g);
}

// Draws dashes when the state has usable ones and a solid line otherwise. The path is left in
// place, also on the early returns that draw nothing.
RUX_API void jgraphics_stroke_preserve(t_jgraphics *g) {
    t_jgraphics_state *st = g->state.get();
    if (!rux::graphics::path_is_finite(g->path, st->device)) return;
    if (st->dash_count <= 0 || !st->dashes) {
        stroke_solid(g);
        return;
    }
    // Unlike the solid stroke, the dashed outline is built in canvas units and taken to pixels by
    // the fill, so the device scale is left out here. With line width 2, user scale 3 and device
    // scale 2, the outline is 6 wide and fills 12 pixels.
    const float factor = scale_factor(st->user);
    const float thickness = static_cast<float>(st->line_width * factor);
    if (!std::isfinite(thickness)) return;
    const int count = st->dash_count;
    auto *lengths = reinterpret_cast<float *>(sysmem_newptr(sizeof(float) * static_cast<size_t>(count)));
    if (!lengths) return;
    // Dash lengths are kept in user units and scaled like the width: 4 and 2 under a scale of 3
    // become 12 and 6.
    for (int i = 0; i < count; ++i) lengths[i] = st->dashes[i] * factor;
    if (dashes_usable(lengths, count, g->path)) {
        juce::Path outline;
        stroke_type(st, thickness).createDashedStroke(outline, g->path, lengths, count);
        apply_source(g, 1.0);
        rux::graphics::fill_path(jgraphics_target(g), outline, st->device);
    } else {
        // Lengths the dashing walk cannot use give a solid line rather than no line.
        stroke_solid(g);
    }
    // Both branches reach this point, so the block is released once; a return added between the
    // allocation and here would leak it.
    sysmem_freeptr(lengths);
}

// The path is cleared even when the stroke drew nothing, for example because a point was not
// finite.
RUX_API void jgraphics_stroke(t_jgraphics *g) {
    jgraphics_stroke_preserve(g);
    rux::graphics::path_clear(g);
}

// Fills the whole clip region with the source, the alpha going into the brush as its opacity. The
// current path plays no part and is kept.
RUX_API void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha) {
    apply_source(g, alpha);
    jgraphics_target(g).fillAll();
}

RUX_API void jgraphics_paint(t_jgraphics *g) { jgraphics_paint_with_alpha(g, 1.0); }

// The rule is read when a fill or solid stroke is drawn, so it also governs a path built before
// this call.
RUX_API void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule fill_rule) {
    g->state->fill_rule = rux::graphics::enum_number(fill_rule);
}

RUX_API t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g) {
    return static_cast<t_jgraphics_fill_rule>(g->state->fill_rule);
}

RUX_API void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap line_cap) {
    g->state->line_cap = rux::graphics::enum_number(line_cap);
}

RUX_API t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g) {
    return static_cast<t_jgraphics_line_cap>(g->state->line_cap);
}

RUX_API void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join line_join) {
    g->state->line_join = rux::graphics::enum_number(line_join);
}

RUX_API t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g) {
    return static_cast<t_jgraphics_line_join>(g->state->line_join);
}

// The width is in user units and is scaled by the user transform in force at the stroke, not the
// one in force now.
RUX_API void jgraphics_set_line_width(t_jgraphics *g, double width) { g->state->line_width = width; }

RUX_API double jgraphics_get_line_width(t_jgraphics *g) { return g->state->line_width; }

// The lengths are copied, so the caller's array is not needed after the call. They stay unscaled
// until a stroke.
RUX_API void jgraphics_set_dash(t_jgraphics *g, double *dashes, int32_t numdashes, double offset) {
    t_jgraphics_state *st = g->state.get();
    st->dashes.reset();
    if (numdashes > 0 && dashes) {
        st->dashes.reset(new float[static_cast<size_t>(numdashes)]);
        for (int32_t i = 0; i < numdashes; ++i) st->dashes[i] = static_cast<float>(dashes[i]);
    } else if (numdashes > 0) {
        numdashes = 0;  // no lengths given: solid lines
    }
    // A positive count is stored only together with an array of that many lengths. A negative
    // count is stored as it is, which is why the stroke tests for zero or less.
    st->dash_count = numdashes;
    st->dash_offset = offset;
}

}  // extern "C"
