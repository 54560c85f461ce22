// The source of a drawing state: a pattern, a colour passed through the state's colour
// transform, a surface, or a shared pattern.
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Takes the current source out of the state; the toolkit Graphics goes back to the plain
// source colour.
void drop_source(t_jgraphics *g) {
    t_jgraphics_state *st = g->state.get();
    if (!st->source) return;
    jgraphics_target(g).setColour(st->source_colour);
    rux::graphics::pattern_release(st->source);
    st->source = nullptr;
}

}  // namespace

extern "C" {

RUX_API void jgraphics_set_source(t_jgraphics *g, t_jpattern *source) {
    t_jgraphics_state *st = g->state.get();
    // Setting the pattern already in place must stop here: drop_source would release it before the
    // new reference is taken, and that could be its last one.
    if (source == st->source) return;
    drop_source(g);
    if (source) {
        st->source = jgraphics_pattern_reference(source);
        // Takes the user transform as it stands at this call. Setting the same pattern again
        // returns early above, so it does not refresh this.
        st->pattern = st->user;
    }
}

// Each channel becomes scale times value plus offset, from its pair in the colour transform: with
// ct[0] at 0.5 and ct[1] at 0.25, a red of 1 gives 0.75. The result is not clamped here, and later
// changes to the transform leave this source as it is.
RUX_API void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha) {
    drop_source(g);
    t_jgraphics_state *st = g->state.get();
    const double *ct = st->colour_transform;
    const double r = ct[0] * red + ct[1], gr = ct[2] * green + ct[3], b = ct[4] * blue + ct[5],
                 a = ct[6] * alpha + ct[7];
    st->source = jgraphics_pattern_create_rgba(r, gr, b, a);
    st->source_colour = jgraphics_rgba_to_colour(r, gr, b, a);
}

RUX_API void jgraphics_set_source_jrgba(t_jgraphics *g, const t_jrgba *rgba) {
    if (!g || !rgba) return;
    jgraphics_set_source_rgba(g, rgba->red, rgba->green, rgba->blue, rgba->alpha);
}

RUX_API void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue) {
    jgraphics_set_source_rgba(g, red, green, blue, 1.0);
}

RUX_API void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface) {
    t_jpattern *p = jgraphics_pattern_create_for_surface(surface);
    if (!p) return;
    jgraphics_set_source(g, p);
    // The state took its own reference, so the one from creation is dropped here.
    jgraphics_pattern_destroy(p);
}

RUX_API void jgraphics_set_source_shared(t_jgraphics *g, long index) {
    if (t_jpattern *p = rux::graphics::shared_pattern(index)) jgraphics_set_source(g, p);
}

RUX_API void jgraphics_scale_source_rgba(t_jgraphics *g, double redscale, double greenscale, double bluescale,
                                         double alphascale) {
    double *ct = g->state->colour_transform;
    ct[0] *= redscale;
    ct[2] *= greenscale;
    ct[4] *= bluescale;
    ct[6] *= alphascale;
}

RUX_API void jgraphics_translate_source_rgba(t_jgraphics *g, double redoffset, double greenoffset,
                                             double blueoffset, double alphaoffset) {
    double *ct = g->state->colour_transform;
    ct[1] += redoffset;
    ct[3] += greenoffset;
    ct[5] += blueoffset;
    ct[7] += alphaoffset;
}

}  // extern "C"
