// The "sketch" class: construction, the target and its rebuilding, the attributes, the default
// states as messages, context messages and native access.
#include <GL/gl.h>

#include "objects/sketch/sketch.h"
#include "kernel/objects/class_internal.h"
#include "rux_attr.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_sysmem.h"

namespace rux::sketch {

namespace {

// Manages the life of a sketch: an offscreen bitmap, the GL context that draws into it, and the
// settings both are built from. Creation and the attribute setters store their values and call
// sketch_rebuild, which releases the old target, makes a new one and applies the default state, so
// changing such a setting discards the drawing. g_sketch is the registered class, null until
// sketch_initclass has succeeded.
t_class *g_sketch = nullptr;

// Bounds the sides given at creation to 8 through 2048: 4 becomes 8 and 5000 becomes 2048.
long clamp_side(long v) { return v < 8 ? 8 : (v > 2048 ? 2048 : v); }

void *sketch_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_sketch *>(object_alloc(g_sketch));
    if (!x) return nullptr;
    long width = 32, height = 32;
    if (ac >= 1) width = atom_getlong(av);
    if (ac >= 2) height = atom_getlong(av + 1);
    x->width = static_cast<int32_t>(clamp_side(width));
    x->height = static_cast<int32_t>(clamp_side(height));
    x->depthbuffer = 1;
    x->fsaa = 1;
    x->color[3] = 1;
    for (int32_t &s : x->shapeslice) s = 40;
    x->shapeprim = GL_QUAD_STRIP;
    x->colormaterial = 1;
    x->autonormals = 1;
    x->font = syms().arial;
    x->fontsize = 9;
    x->halign = syms().left;
    x->valign = syms().bottom;
    // The rebuild reads the size, fsaa and depthbuffer, so it follows the defaults. It also begins
    // with a release, which relies on the stroke, texture, context and bitmap fields not set here
    // being zero in a new object. The object is returned even when the target could not be made.
    sketch_rebuild(x);
    return x;
}

void sketch_free(t_sketch *x) { sketch_release(x); }

// --- Attributes

t_rux_err answer_attr(long *ac, t_atom **av, const long *values, long n) {
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    // Bounded by both counts, so an array shorter than n is not overrun.
    for (long i = 0; i < n && i < *ac; ++i) atom_setlong(*av + i, static_cast<t_atom_long>(values[i]));
    return RUX_ERR_NONE;
}

t_rux_err size_get(t_sketch *x, t_object *, long *ac, t_atom **av) {
    const long v[2] = {x->width, x->height};
    return answer_attr(ac, av, v, 2);
}
t_rux_err size_set(t_sketch *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    x->width = atom_getlong(av);
    // A single number makes the sketch square.
    x->height = ac >= 2 ? atom_getlong(av + 1) : x->width;
    sketch_rebuild(x);
    return RUX_ERR_NONE;
}

t_rux_err fsaa_get(t_sketch *x, t_object *, long *ac, t_atom **av) {
    // Answers what sketch_fsaa decides rather than the stored field.
    const long v = sketch_fsaa(x) ? 1 : 0;
    return answer_attr(ac, av, &v, 1);
}
t_rux_err fsaa_set(t_sketch *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    x->fsaa = atom_getlong(av) != 0;
    // While nofsaa is set the new value is only stored, and the drawing survives; the rebuild in
    // sketch_nofsaa picks it up once the override is lifted.
    if (!x->nofsaa) sketch_rebuild(x);
    return RUX_ERR_NONE;
}

template <int32_t t_sketch::*Field> t_rux_err flag_get(t_sketch *x, t_object *, long *ac, t_atom **av) {
    const long v = x->*Field;
    return answer_attr(ac, av, &v, 1);
}
// Stores 0 or 1 in the field named by the template argument. It rebuilds even when the value is
// unchanged, so setting the same flag again still clears the drawing.
template <int32_t t_sketch::*Field> t_rux_err flag_set(t_sketch *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    x->*Field = atom_getlong(av) != 0;
    sketch_rebuild(x);
    return RUX_ERR_NONE;
}

t_rux_err defaultmode_get(t_sketch *x, t_object *, long *ac, t_atom **av) {
    const long v = x->defaultmode;
    return answer_attr(ac, av, &v, 1);
}
t_rux_err defaultmode_set(t_sketch *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    x->defaultmode = atom_getlong(av);
    sketch_rebuild(x);
    return RUX_ERR_NONE;
}

// --- Messages

t_sketch_native *sketch_getnative(t_sketch *x) {
    // Brings the bitmap up to date before it is described to the caller. The answer points into
    // the sketch itself and is overwritten by the next call; after a rebuild it describes a bitmap
    // that is gone, so it must be asked for again.
    sketch_sync_bitmap(x);
    sketch_dib_native(x->offscreen, &x->native);
    return &x->native;
}

void sketch_nofsaa(t_sketch *x, long v) {
    const int32_t flag = v != 0;
    // Repeating the current state must not rebuild, as that would throw the drawing away.
    if (flag == x->nofsaa) return;
    x->nofsaa = flag;
    sketch_rebuild(x);
}

void sketch_default2d(t_sketch *x, t_symbol *, long, t_atom *) { sketch_apply_default(x, 0); }
void sketch_default3d(t_sketch *x, t_symbol *, long, t_atom *) { sketch_apply_default(x, 1); }
void sketch_ortho3d(t_sketch *x, t_symbol *, long, t_atom *) { sketch_apply_default(x, 2); }

void sketch_setcontext(t_sketch *x, t_symbol *, long, t_atom *) {
    sketch_make_current(x);
    // Whoever draws now draws into what the bitmap shows.
    sketch_activate(x);
}
void sketch_restorecontext(t_sketch *, t_symbol *, long, t_atom *) {}

}  // namespace

t_class *sketch_class() { return g_sketch; }

// Takes down the target and what hangs on it, leaving the settings alone. Pointers and flags are
// cleared on the way, so the sketch can be released again or rebuilt afterwards.
void sketch_release(t_sketch *x) {
    if (x->stroke) {
        freeobject(x->stroke);
        x->stroke = nullptr;
    }
    if (x->texture_present) {
        // The texture belongs to the context, so it has to be deleted while that context still
        // exists.
        with_context(x, [x] {
            const GLuint name = x->texture_name;
            glDeleteTextures(1, &name);
            sketch_check_glerror("glDeleteTextures");
        });
        x->texture_present = 0;
        x->texture_name = 0;
        x->texture_width = x->texture_height = 0;
    }
    if (x->texture_buffer) {
        sysmem_freeptr(x->texture_buffer);
        x->texture_buffer = nullptr;
    }
    // The context draws into the bitmap and therefore goes first.
    sketch_destroy_context(x->context);
    x->context = nullptr;
    sketch_dib_free(x->offscreen);
    x->offscreen = nullptr;
    // With no target left, neither side has newer pixels to carry over, and no primitive is open.
    x->gl_newer = 0;
    x->bitmap_newer = 0;
    x->inprimitive = 0;
}

void sketch_rebuild(t_sketch *x) {
    sketch_release(x);
    // Antialiasing draws at twice the size in each direction: a 32 by 32 sketch gets a 64 by 64
    // bitmap. Code that reads x->offscreen has to allow for this.
    const long scale = sketch_fsaa(x) ? 2 : 1;
    x->offscreen = sketch_dib_new(static_cast<long>(x->width) * scale, static_cast<long>(x->height) * scale);
    if (!x->offscreen) {
        x->context = nullptr;
        error("sketch: could not create offscreen");
        return;
    }
    x->context = sketch_create_context(x->depthbuffer != 0, x->quality > 0, x->offscreen);
    // The bitmap is kept when only the context fails, so x->offscreen can be set while x->context
    // is null.
    if (!x->context) {
        error("sketch: could not create context");
        return;
    }
    // A new context starts with plain GL state, so the default mode has to be applied each time.
    sketch_apply_default(x, x->defaultmode);
}

}  // namespace rux::sketch

namespace rux {

using namespace rux::sketch;

void sketch_initclass() {
    // Four class names defer to this function, so a later call must not register the classes
    // twice.
    if (g_sketch) return;
    // Comes before class_register, which takes its namespace from syms().
    sketch_initsymbols();
    t_class *c = class_new("sketch", m(sketch_new), m(sketch_free), sizeof(t_sketch), nullptr, A_GIMME, 0);
    if (!c) return;
    t_symbol *lng = gensym("long");
    class_addattr(c, attribute_new("size", lng, 0, m(size_get), m(size_set)));
    class_addattr(c, attribute_new("fsaa", lng, 0, m(fsaa_get), m(fsaa_set)));
    class_addattr(c, attribute_new("depthbuffer", lng, 0, m(flag_get<&t_sketch::depthbuffer>),
                                   m(flag_set<&t_sketch::depthbuffer>)));
    class_addattr(c, attribute_new("quality", lng, 0, m(flag_get<&t_sketch::quality>),
                                   m(flag_set<&t_sketch::quality>)));
    class_addattr(c, attribute_new("defaultmode", lng, 0, m(defaultmode_get), m(defaultmode_set)));
    class_addmethod(c, m(sketch_getnative), "getoffscreen", A_CANT, 0);
    class_addmethod(c, m(sketch_getnative), "getnative", A_CANT, 0);
    class_addmethod(c, m(sketch_nofsaa), "nofsaa", A_CANT, 0);
    class_addmethod(c, m(sketch_default2d), "default2d", A_GIMME, 0);
    class_addmethod(c, m(sketch_default3d), "default3d", A_GIMME, 0);
    class_addmethod(c, m(sketch_ortho3d), "ortho3d", A_GIMME, 0);
    class_addmethod(c, m(sketch_setcontext), "setcontext", A_GIMME, 0);
    class_addmethod(c, m(sketch_restorecontext), "restorecontext", A_GIMME, 0);
    sketch_query_setup(c);
    sketch_gl_setup(c);
    sketch_shapes_setup(c);
    sketch_text_setup(c);
    sketch_stroke_setup(c);
    class_register(syms().nobox, c);
    g_sketch = c;
    sketch_image_initclass();
    sketch_stroke_initclasses();
}

// The four classes are made together when a document first looks one of them up.
void sketch_defer() {
    class_defer(sketch_initclass, {{"nobox", "sketch"},
                                   {"nobox", "sketch_image"},
                                   {"nobox", "sketch_stroke_line"},
                                   {"nobox", "sketch_stroke_basic2d"}});
}

}  // namespace rux
