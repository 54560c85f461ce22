// Names, argument reading and answers shared by the sketch family.
#include "kernel/objects/object_internal.h"
#include "objects/sketch/sketch.h"
#include "rux_atomarray.h"

namespace rux::sketch {

namespace {
// All pointers are null until sketch_initsymbols has run, so that call must come before syms() or
// sym_arg is of use.
Symbols g_syms{};
}  // namespace

const Symbols &syms() { return g_syms; }

void sketch_initsymbols() {
    Symbols &s = g_syms;
    s.empty = gensym("");
    s.left = gensym("left");
    s.right = gensym("right");
    s.top = gensym("top");
    s.bottom = gensym("bottom");
    s.center = gensym("center");
    s.basic2d = gensym("basic2d");
    s.basic3d = gensym("basic3d");
    s.line = gensym("line");
    s.sans_serif = gensym("Sans Serif");
    s.arial = gensym("Arial");
    s.sketch = gensym("sketch");
    s.sketch_image = gensym("sketch_image");
    s.sketch_stroke_line = gensym("sketch_stroke_line");
    s.sketch_stroke_basic2d = gensym("sketch_stroke_basic2d");
    s.nobox = gensym("nobox");
    s.getnative = gensym("getnative");
    s.fsaa = gensym("fsaa");
    s.strokepoint = gensym("strokepoint");
    s.strokeparam = gensym("strokeparam");
    s.endstroke = gensym("endstroke");
    s.segments = gensym("segments");
    s.slices = gensym("slices");
    s.order = gensym("order");
    s.color = gensym("color");
    s.alpha = gensym("alpha");
    s.outcolor = gensym("outcolor");
    s.scale = gensym("scale");
    s.texture = gensym("texture");
    s.closed = gensym("closed");
    s.outline = gensym("outline");
    // These three names get no field in the table; sketch_channel_index holds its own pointers to
    // them.
    for (const char *name : {"red", "green", "blue"}) gensym(name);
}

// A missing argument, one of another type and a null symbol all give the empty symbol, so once the
// table is filled callers can compare the result without a null test.
t_symbol *sym_arg(long ac, const t_atom *av, long i) {
    if (!has_arg(ac, i) || atom_gettype(av + i) != A_SYM) return g_syms.empty;
    t_symbol *s = atom_getsym(av + i);
    return s ? s : g_syms.empty;
}

// An object that is no longer alive is answered as null, the same as a missing argument, so
// callers have one case to handle.
t_object *obj_arg(long ac, const t_atom *av, long i) {
    if (!has_arg(ac, i) || atom_gettype(av + i) != A_OBJ) return nullptr;
    auto *o = static_cast<t_object *>(atom_getobj(av + i));
    return object_isalive_valid(o) ? o : nullptr;
}

// The list is built on the stack with room for 16 values; a longer request is cut, so n = 20
// answers the first 16.
void answer_floats(t_atom *rv, const double *values, long n) {
    t_atom list[16];
    if (n > 16) n = 16;
    for (long i = 0; i < n && i < 16; ++i) atom_setfloat(list + i, values[i]);
    atom_setobj(rv, atomarray_new(n, list));
}

// Keeps the same limit of 16 as answer_floats.
void answer_longs(t_atom *rv, const long *values, long n) {
    t_atom list[16];
    if (n > 16) n = 16;
    for (long i = 0; i < n && i < 16; ++i) atom_setlong(list + i, static_cast<t_atom_long>(values[i]));
    atom_setobj(rv, atomarray_new(n, list));
}

// Both out pointers are cleared first, so afterwards at most one is set and tells which kind of
// object was found. The handle returned is the object's own bitmap, not a copy: the caller must
// not free it.
HBITMAP source_bitmap(t_object *o, t_sketch **sketch_source, t_sketch_image **image_source) {
    if (sketch_source) *sketch_source = nullptr;
    if (image_source) *image_source = nullptr;
    if (!o) return nullptr;
    t_class *c = object_class(o);
    // The test of c matters: without it an object with no class would match if sketch_class() were
    // null too.
    if (c && c == sketch_class()) {
        auto *x = reinterpret_cast<t_sketch *>(o);
        // Drawing done by GL has to reach the bitmap before anyone reads it. Inside a primitive
        // this does nothing, and the caller gets the earlier pixels.
        sketch_sync_bitmap(x);
        if (sketch_source) *sketch_source = x;
        return x->offscreen;
    }
    if (c && c == sketch_image_class()) {
        auto *x = reinterpret_cast<t_sketch_image *>(o);
        if (image_source) *image_source = x;
        return x->bitmap;
    }
    return nullptr;
}

}  // namespace rux::sketch
