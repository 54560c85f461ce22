// The filter classes on an attribute's get or set path: "pxm_attr_filter_clip" scales and
// clamps numbers by its type, "pxm_attr_filter_proc" hands the atoms to a procedure.
#include <cstddef>

#include "pxm_atom.h"
#include "pxm_attr_class.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/core/pxm_result.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Both classes stay null until attr_filter_initclasses has made them; the constructors then answer
// null instead of allocating.
t_class *g_clip = nullptr;
t_class *g_proc = nullptr;

// A new filter clamps to 0..1 and doesn't scale, so until its fields are set 1.5 comes out as 1.0.
// add_clip relies on usescale starting at 0.
void *clip_new() {
    auto *x = g_clip ? static_cast<t_pxm_attr_filter_clip *>(object_alloc(g_clip)) : nullptr;
    if (!x) return nullptr;
    x->type = gensym("float64");
    x->scale = 1.0;
    x->min = 0.0;
    x->max = 1.0;
    x->usescale = 0;
    x->usemin = 1;
    x->usemax = 1;
    return x;
}

void *proc_new(t_method proc) {
    auto *x = g_proc ? static_cast<t_pxm_attr_filter_proc *>(object_alloc(g_proc)) : nullptr;
    if (x) x->proc = proc;
    return x;
}

// Symbols, objects and other atoms that aren't numbers count as 0, which the clip filter then
// scales and clamps like any number.
double number_of(const t_atom &a) {
    if (a.a_type == A_LONG) return a.a_w.w_long;
    if (a.a_type == A_FLOAT) return a.a_w.w_float;
    return 0.0;
}

// Rewrites the atoms in place. Scaling comes before clamping, so the bounds are in scaled units:
// with scale 2 and bounds 0..1, 0.75 becomes 1.5 and then 1. The upper bound is applied last and
// wins if the bounds cross: with min 5 and max 3, 4 becomes 5 and then 3.
void *clip_filter(t_pxm_attr_filter_clip *x, long ac, t_atom *av, void *, void *) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    const Elem e = elem_of(x->type);
    const bool integral = e == Elem::Char || e == Elem::Long;
    // A type that isn't a number, such as "symbol", leaves the atoms untouched and reports no
    // error.
    if (!av || !(integral || e == Elem::Float32 || e == Elem::Float64)) return nullptr;
    for (long i = 0; i < ac; ++i) {
        double v = e == Elem::Float64 ? pxm_atom_getfloat(av + i) : number_of(av[i]);
        if (x->usescale) v *= x->scale;
        if (x->usemin && v < x->min) v = x->min;
        if (x->usemax && v > x->max) v = x->max;
        if (integral) pxm_atom_setlong(av + i, pxm_int32_trunc(v));
        else pxm_atom_setfloat(av + i, v);
    }
    return nullptr;
}

// The procedure takes its arguments in another order than the "filter" method: owner and attribute
// first, then the atoms. Its result is passed back, but attr_read and attr_write ignore it, so a
// procedure acts by changing the atoms.
void *proc_filter(t_pxm_attr_filter_proc *x, long ac, t_atom *av, void *owner, void *attr) {
    if (!x || !x->proc || !owner || !attr) return result_word(PXM_ERR_INVALID_PTR);
    return x->proc(owner, attr, ac, av);
}

// A null procedure is accepted; proc_filter then answers an error and leaves the atoms as they
// are.
void *proc_setproc(t_pxm_attr_filter_proc *x, t_method proc) {
    if (x) x->proc = proc;
    return nullptr;
}

// The filter's own fields are "pxm_attr_offset" attributes, so that class must be registered
// before this runs.
void add_field(t_class *c, const char *name, const char *type, size_t offset) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, gensym(type), 0L,
                                                                nullptr, nullptr, static_cast<long>(offset))));
}

}  // namespace

void attr_filter_initclasses() {
    // A second call does nothing once the clip class exists.
    if (g_clip) return;
    g_clip = pxm_class_new("pxm_attr_filter_clip", as_method(clip_new), nullptr, sizeof(t_pxm_attr_filter_clip),
                           A_CANT, 0);
    if (g_clip) {
        class_addmethod(g_clip, as_method(clip_filter), "filter", A_CANT, 0);
        class_addmethod(g_clip, as_method(object_clone_generic), "object_clone", A_CANT, 0);
        add_field(g_clip, "type", "symbol", offsetof(t_pxm_attr_filter_clip, type));
        add_field(g_clip, "scale", "float64", offsetof(t_pxm_attr_filter_clip, scale));
        add_field(g_clip, "min", "float64", offsetof(t_pxm_attr_filter_clip, min));
        add_field(g_clip, "max", "float64", offsetof(t_pxm_attr_filter_clip, max));
        // The type named here must match the field's width, because the offset setter writes that
        // many bytes: "long" on this char would overwrite the three bytes after it.
        add_field(g_clip, "usescale", "char", offsetof(t_pxm_attr_filter_clip, usescale));
        add_field(g_clip, "usemin", "char", offsetof(t_pxm_attr_filter_clip, usemin));
        add_field(g_clip, "usemax", "char", offsetof(t_pxm_attr_filter_clip, usemax));
        pxm_class_register(g_clip);
    }
    g_proc = pxm_class_new("pxm_attr_filter_proc", as_method(proc_new), nullptr, sizeof(t_pxm_attr_filter_proc),
                           A_CANT, 0);
    if (g_proc) {
        class_addmethod(g_proc, as_method(proc_filter), "filter", A_CANT, 0);
        class_addmethod(g_proc, as_method(proc_setproc), "setproc", A_CANT, 0);
        class_addmethod(g_proc, as_method(object_clone_generic), "object_clone", A_CANT, 0);
        pxm_class_register(g_proc);
    }
}

}  // namespace pxm
