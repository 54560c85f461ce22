// Graphics contexts: creation over a surface or a paint Graphics, the stack of drawing states,
// groups, reference counting and freeing.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

using rux::graphics::pattern_release;

// Groups larger than this on a side would ask the allocator for gigabytes.
constexpr int kMaxGroupSide = 16384;

// The state takes its own reference on the surface, apart from the one the context holds, and
// starts with opaque black as its source.
std::unique_ptr<t_jgraphics_state> state_new(t_jsurface *surface) {
    auto st = std::make_unique<t_jgraphics_state>();
    st->surface = jgraphics_surface_reference(surface);
    jsurface_ensure_graphics(surface);
    st->source = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    return st;
}

// Copies field by field because the surface and source are counted and the dash array has one
// owner: the first two gain a reference, the dashes are duplicated. A field added to the state
// must be added here too, or jgraphics_save loses it. Only the toolkit font is copied, so the
// embedded record keeps its own count.
std::unique_ptr<t_jgraphics_state> state_copy(const t_jgraphics_state &o) {
    auto st = std::make_unique<t_jgraphics_state>();
    st->surface = jgraphics_surface_reference(o.surface);
    st->device = o.device;
    st->user = o.user;
    st->user_inverse = o.user_inverse;
    st->pattern = o.pattern;
    for (int i = 0; i < 8; ++i) st->colour_transform[i] = o.colour_transform[i];
    st->fill_rule = o.fill_rule;
    st->line_cap = o.line_cap;
    st->line_join = o.line_join;
    st->line_width = o.line_width;
    st->dash_count = o.dash_count;
    if (o.dash_count > 0 && o.dashes) {
        st->dashes.reset(new float[static_cast<size_t>(o.dash_count)]);
        for (int32_t i = 0; i < o.dash_count; ++i) st->dashes[i] = o.dashes[i];
    }
    st->dash_offset = o.dash_offset;
    st->font.font = o.font.font;
    st->source = o.source ? jgraphics_pattern_reference(o.source) : nullptr;
    st->source_colour = o.source_colour;
    return st;
}

// Gives back the references taken by state_new or state_copy; the record itself goes when the
// parameter leaves scope.
void state_free(std::unique_ptr<t_jgraphics_state> st) {
    if (!st) return;
    st->dashes.reset();
    if (st->source) pattern_release(st->source);
    st->source = nullptr;
    jgraphics_surface_destroy(st->surface);
    st->surface = nullptr;
}

// Stores the surface without adding a reference: the caller must supply the one that
// jgraphics_free gives back. When this returns null, that reference is still the caller's.
t_jgraphics *context_new(t_jsurface *surface) {
    auto *g = new (std::nothrow) t_jgraphics;
    if (!g) return nullptr;
    g->surface = surface;
    g->state = state_new(surface);
    return g;
}

// Cuts a side to a whole number from 1 to kMaxGroupSide: 0.4 gives 1, 99.9 gives 99 and 20000
// gives 16384.
int group_side(double v) {
    if (!(v >= 1)) return 1;  // below 1, or not a number
    if (v > kMaxGroupSide) return kMaxGroupSide;
    return static_cast<int>(v);
}

}  // namespace

// Frees without looking at the reference count; jgraphics_destroy is the counted way in. The
// context's own surface reference goes last, after those of the live and saved states.
void jgraphics_free(t_jgraphics *g) {
    if (!g) return;
    state_free(std::move(g->state));
    while (!g->saved.empty()) {
        auto st = std::move(g->saved.back());
        g->saved.pop_back();
        state_free(std::move(st));
    }
    jgraphics_surface_destroy(g->surface);
    delete g;
}

t_jgraphics *jgraphics_create_scaled(t_jsurface *surface, double scale) {
    t_jgraphics *g = jgraphics_create(surface);
    if (g) g->state->device = juce::AffineTransform::scale(static_cast<float>(scale));
    return g;
}

t_jgraphics *jgraphics_create_for_graphics(juce::Graphics &graphics, const juce::AffineTransform &transform,
                                           double width, double height) {
    t_jsurface *surface = jsurface_new_for_graphics(graphics, width, height);
    if (!surface) return nullptr;
    t_jgraphics *g = context_new(surface);  // the surface's one reference is the context's
    if (!g) {
        jgraphics_surface_destroy(surface);
        return nullptr;
    }
    g->state->device = transform;
    return g;
}

// Saving first leaves a copy with the old surface on the stack, while the live state is redirected
// to the new image. Each push must be matched by a pop, which restores that copy.
void jgraphics_push_group(t_jgraphics *g) {
    jgraphics_save(g);
    t_jgraphics_state *st = g->state.get();
    int w, h;
    if (g->surface->image.isValid()) {
        // An image surface records no extent: the group covers its pixels.
        w = g->surface->image.getWidth();
        h = g->surface->image.getHeight();
    } else {
        // The far corner of the extent is taken through the device transform to get pixels: 200 by
        // 100 at scale 2 gives a 400 by 200 image.
        float x = static_cast<float>(g->surface->extent_width);
        float y = static_cast<float>(g->surface->extent_height);
        st->device.transformPoint(x, y);
        w = group_side(x);
        h = group_side(y);
    }
    t_jsurface *group = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    // The save above stays on the stack, so the matching pop still has a state to restore.
    if (!group) return;
    jsurface_ensure_graphics(group);
    // Carries the current font over to the group. This must come before the swap below, while the
    // state still holds the previous surface.
    group->graphics->setFont(jgraphics_target(g).getCurrentFont());
    jgraphics_surface_destroy(st->surface);
    st->surface = group;  // the creator's reference becomes the state's
}

// The pattern is made before the restore, which frees the state holding the group's surface. The
// matrix is then read from the restored state, the one in force outside the group.
t_jpattern *jgraphics_pop_group(t_jgraphics *g) {
    t_jpattern *p = jgraphics_pattern_create_for_surface(g->state->surface);
    jgraphics_restore(g);
    // The group's pixels are device pixels: place them where they were drawn.
    if (p) p->matrix = g->state->user.followedBy(g->state->device);
    return p;
}

void jgraphics_pop_group_to_source(t_jgraphics *g) {
    t_jpattern *p = jgraphics_pop_group(g);
    if (!p) return;
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

extern "C" {

// Without a target the context draws on a private image of one pixel.
RUX_API t_jgraphics *jgraphics_create(t_jsurface *target) {
    bool made = false;
    if (!target) {
        target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
        if (!target) return nullptr;
        made = true;
    }
    t_jgraphics *g = context_new(target);
    if (!g) {
        if (made) jgraphics_surface_destroy(target);
        return nullptr;
    }
    // context_new took a reference for the state only; this one is the context's. For a private
    // image the creator's reference is then dropped, so the count goes 1, 2, 3 and back to 2.
    jgraphics_surface_reference(target);
    if (made) jgraphics_surface_destroy(target);
    return g;
}

RUX_API t_jgraphics *jgraphics_reference(t_jgraphics *g) {
    if (g) ++g->refcount;
    return g;
}

RUX_API void jgraphics_destroy(t_jgraphics *g) {
    if (!g) return;
    if (--g->refcount <= 0) jgraphics_free(g);
}

// The state record and the toolkit's graphics state are saved as a pair, and jgraphics_restore
// must undo both. The live state stays in use; the copy is what gets pushed.
RUX_API void jgraphics_save(t_jgraphics *g) {
    g->saved.push_back(state_copy(*g->state));
    jgraphics_target(g).saveState();
}

RUX_API t_rux_err jgraphics_restore(t_jgraphics *g) {
    if (g->saved.empty()) return 0;
    auto st = std::move(g->saved.back());
    g->saved.pop_back();
    // The saved state has to be back in place before the toolkit's restoreState, so that it
    // reaches the graphics on which saveState was called. After a group the live state points at
    // the group's image instead. An empty stack leaves everything as it is.
    state_free(std::move(g->state));
    g->state = std::move(st);
    jgraphics_target(g).restoreState();
    return 0;
}

RUX_API int32_t jgraphics_round(double d) {
    // nearbyint sends halves to the even neighbour by default; the small bias makes them go up
    // instead, so 2.5 gives 3, not 2, and -2.5 gives -2. The limits are tested as doubles because
    // casting an out-of-range value to an integer is undefined.
    double r = std::nearbyint(d + 1.5e-8);
    if (!(r > static_cast<double>(std::numeric_limits<int32_t>::min()))) {
        return r != r ? 0 : std::numeric_limits<int32_t>::min();  // not a number gives 0
    }
    if (r > static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

}  // extern "C"
