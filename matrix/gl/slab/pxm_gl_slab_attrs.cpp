// The slab's attributes. A change to the output size, type or inputs brings the inputs up to
// date; a change to the shape, rectangle, texture rectangles, depth or grid builds the geometry
// again (and then brings the inputs up to date); refused words keep the value.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/slab/pxm_gl_slab.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Flags given to every attribute registered here except out_name, the one attribute without a
// setter.
constexpr long kSettable = 0x8040000;

using T = t_pxm_gl_slab;

// The offset counts bytes from the start of the object, so V has to be the member's real type: a
// setter may only be registered for members of the type it passes to store.
template <typename V> V *field(void *o, int32_t offset) { return reinterpret_cast<V *>(static_cast<char *>(o) + offset); }

// Every change that a compiled list would miss marks it for compiling at the next draw.
void refresh(T *x) {
    pxm_gl_slab_update(x);
    // Set after the update, not before: pxm_gl_slab_update ends by clearing this same flag.
    x->update = 1;
}

// When the build is refused, the attribute keeps its new value but the slab has no vertices, and
// pxm_gl_slab_draw_arrays then returns at once.
void rebuild(T *x) {
    pxm_gl_slab_build_geometry(x);
    refresh(x);
}

// Stores up to n values read by `get` from the atoms into the field; true when one changed.
template <typename V, typename Get> bool store(void *o, int32_t offset, long n, long ac, const t_atom *av, Get get) {
    V *f = field<V>(o, offset);
    bool changed = false;
    // A short list changes only the leading values: dim 320 240 given the single atom 640 becomes
    // 640 240. With no atoms nothing is read and the answer is false.
    for (long i = 0; i < n && i < ac; ++i) {
        // The comparison uses the converted value, so an atom that `get` limits to what is already
        // stored counts as no change: -5 sent to a subdiv of 1 causes no rebuild.
        const V v = get(av + i);
        if (f[i] != v) {
            f[i] = v;
            changed = true;
        }
    }
    return changed;
}

int32_t at_least_one(const t_atom *a) { return std::max(static_cast<int32_t>(atom_getlong(a)), 1); }
// Read as a float so that fractions count: 0.5 switches on, 0 and negative numbers switch off.
int32_t flag(const t_atom *a) { return atom_getfloat(a) > 0 ? 1 : 0; }
float as_float(const t_atom *a) { return static_cast<float>(atom_getfloat(a)); }
double as_double(const t_atom *a) { return atom_getfloat(a); }

// Null stands for "no usable word". type_set ignores it silently, while shape_set and
// colormode_set report it as an invalid word.
t_symbol *first_symbol(long ac, const t_atom *av) {
    return ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
}

void *dim_set(T *x, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    if (!store<int32_t>(x, a->offset, 2, ac, av, at_least_one)) return nullptr;
    if (x->outtexture) {
        // The fields are 32 bits wide and the array setter reads t_atom_long values, so the size
        // is copied over instead of passing x->dim itself.
        t_atom_long d[2] = {x->dim[0], x->dim[1]};
        pxm_attr_setlong_array(x->outtexture, gensym("dim"), 2, d);
    }
    refresh(x);
    return nullptr;
}

// The current output size is not computed again here. The new scale takes part when a matrix or
// texture next arrives with adapt on.
void *dimscale_set(T *x, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    if (store<double>(x, a->offset, 2, ac, av, as_double)) refresh(x);
    return nullptr;
}

void *switch_set(T *x, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (ac > 0 && av && store<int32_t>(x, a->offset, 1, ac, av, flag)) refresh(x);
    return nullptr;
}

void *type_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = first_symbol(ac, av);
    if (!s || s == x->type) return nullptr;
    x->type = s;
    // "auto" is not a type the texture could take. The texture keeps its present type until an
    // input arrives and the input functions copy that input's type to it.
    if (s != gensym("auto") && x->outtexture) pxm_attr_setsym(x->outtexture, gensym("type"), s);
    refresh(x);
    return nullptr;
}

void *subdiv_set(T *x, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    // For the grid shape, subdiv 4 3 allocates (4 + 1) x (3 + 1) = 20 quads, of which 4 x 3 = 12
    // are filled and drawn.
    if (store<int32_t>(x, a->offset, 2, ac, av, at_least_one)) rebuild(x);
    return nullptr;
}

void *shape_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = first_symbol(ac, av);
    bool known = false;
    // gensym answers the same pointer for the same text, so comparing pointers compares words; a
    // null symbol matches none of them.
    for (const char *w : {"tri", "quad", "grid", "edges"}) known = known || s == gensym(w);
    if (!known) {
        pxm_object_error(x, "pxm.gl.slab: invalid shape specified.");
        return nullptr;
    }
    if (s == x->shape) return nullptr;
    x->shape = s;
    rebuild(x);
    return nullptr;
}

void *depth_set(T *x, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (ac > 0 && av && store<float>(x, a->offset, 1, ac, av, as_float)) rebuild(x);
    return nullptr;
}

void *floats_set(T *x, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    // The limit is the attribute's own size, which lets one setter serve rect and texrect. Each
    // input owns four consecutive floats of texrect, so a list of four changes input 0 only and
    // input 1 starts at the fifth.
    if (store<float>(x, a->offset, a->size, ac, av, as_float)) rebuild(x);
    return nullptr;
}

void *edge_flags_set(T *x, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    if (!store<int32_t>(x, a->offset, 4, ac, av, flag)) return nullptr;
    // The quads of the other shapes are computed without these flags, so a refresh is enough for
    // them.
    if (x->shape == gensym("edges")) rebuild(x);
    else refresh(x);
    return nullptr;
}

// "inputs": the slab has eight input slots; other values are limited to 0 .. 8.
void *inputs_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    // Limited while still a t_atom_long, before narrowing: a huge number becomes 8 instead of
    // wrapping to some other value.
    const int32_t n = static_cast<int32_t>(std::clamp<t_atom_long>(atom_getlong(av), 0, kPxmSlabInputs));
    if (n == x->inputs) return nullptr;
    x->inputs = n;
    // No rebuild is needed here: pxm_gl_slab_update notices that texcoordsets differs from inputs
    // and builds the geometry with the new number of sets.
    refresh(x);
    return nullptr;
}

// Answers one symbol through a getter's atoms (allocated when none were given).
void *answer_symbol(t_symbol *value, long *ac, t_atom **av) {
    if (!ac || !av) return nullptr;
    // The caller's memory is used when it holds at least one atom; otherwise *av is replaced by a
    // new block, which is the caller's from then on.
    if (*ac < 1 || !*av) {
        *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        // The return value is null on success too, so a failed allocation shows only in the count
        // of 0.
        if (!*av) {
            *ac = 0;
            return nullptr;
        }
    }
    *ac = 1;
    atom_setsym(*av, value);
    return nullptr;
}

// The slab has no field for the file: both reading and writing go through to the shader object,
// and without one the answer is the empty symbol.
void *file_get(T *x, void *, long *ac, t_atom **av) {
    return answer_symbol(x->shader ? pxm_attr_getsym(x->shader, gensym("file")) : _pxm_sym_nothing, ac, av);
}

void *file_set(T *x, void *, long ac, t_atom *av) {
    if (x->shader) object_attr_setvalueof(x->shader, gensym("file"), ac, av);
    refresh(x);
    return nullptr;
}

void *colormode_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = first_symbol(ac, av);
    if (s != gensym("argb") && s != gensym("uyvy")) {
        pxm_object_error(x, "pxm.gl.slab: invalid colormode specified.");
        return nullptr;
    }
    if (s == x->colormode) return nullptr;
    x->colormode = s;
    // Existing textures are told here. Those still missing are created by the refresh below, which
    // passes "uyvy" on to them itself.
    for (int32_t i = 0; i < x->inputs && i < kPxmSlabInputs; ++i)
        if (x->intextures[i]) pxm_attr_setsym(x->intextures[i], gensym("colormode"), s);
    refresh(x);
    return nullptr;
}

void *out_name_get(T *x, void *, long *ac, t_atom **av) {
    return answer_symbol(x->outtexture ? pxm_attr_getsym(x->outtexture, gensym("name")) : _pxm_sym_nothing, ac, av);
}

// The cast drops the signature, so the compiler no longer checks that a setter or getter takes the
// arguments it is called with.
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

void scalar(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set, t_method get = nullptr,
            long flags = kSettable) {
    // Without a getter of its own, an attribute reads the field at the offset. "file" and
    // "out_name" bring their own getters and pass 0, as no field stands behind them.
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, type, flags,
                                                                get ? get : fn(offset_get), set,
                                                                static_cast<long>(offset))));
}

void array(t_class *c, const char *name, t_symbol *type, long count, size_t offset, t_method set) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, type, count,
                                                                kSettable, fn(offset_array_get), set, 0L,
                                                                static_cast<long>(offset))));
}

}  // namespace

// The type symbol, the offset and the setter of a line belong together: the long attributes are
// stored as int32_t, float32 as float and float64 as double.
void pxm_gl_slab_add_attributes(t_class *c) {
    t_symbol *lng = _pxm_sym_long, *sym = _pxm_sym_symbol, *f32 = gensym("float32"), *f64 = gensym("float64");
    array(c, "dim", lng, 2, offsetof(T, dim), fn(dim_set));
    array(c, "dimscale", f64, 2, offsetof(T, dimscale), fn(dimscale_set));
    scalar(c, "adapt", lng, offsetof(T, adapt), fn(switch_set));
    scalar(c, "type", sym, offsetof(T, type), fn(type_set));
    array(c, "subdiv", lng, 2, offsetof(T, subdiv), fn(subdiv_set));
    scalar(c, "shape", sym, offsetof(T, shape), fn(shape_set));
    scalar(c, "displaylist", lng, offsetof(T, displaylist), fn(switch_set));
    scalar(c, "depth", f32, offsetof(T, depth), fn(depth_set));
    array(c, "rect", f32, 4, offsetof(T, rect), fn(floats_set));
    array(c, "texrect", f32, 4 * kPxmSlabInputs, offsetof(T, texrect), fn(floats_set));
    array(c, "edges", lng, 4, offsetof(T, edges), fn(edge_flags_set));
    array(c, "wrap", lng, 4, offsetof(T, wrap), fn(edge_flags_set));
    scalar(c, "inputs", lng, offsetof(T, inputs), fn(inputs_set));
    scalar(c, "file", sym, 0, fn(file_set), fn(file_get));
    scalar(c, "colormode", sym, offsetof(T, colormode), fn(colormode_set));
    // Stored by the library's own setter with no limit applied here; input_source checks the range
    // each time an input arrives.
    scalar(c, "activeinput", lng, offsetof(T, activeinput), fn(offset_set));
    scalar(c, "out_name", sym, 0, nullptr, fn(out_name_get), 0x40200);
}

}  // namespace pxm::gl
