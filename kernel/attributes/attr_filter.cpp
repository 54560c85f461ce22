// Filter objects on an attribute's get or set path: "attr_filter_clip" scales and clamps
// numbers, "attr_filter_proc" hands the atoms to a function.
#include <cstddef>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "attr.h"
#include "attr_defaults.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// Defines two filter classes that answer the same "filter" message with the same leading
// arguments, so an attribute can call either without knowing which it holds. The clip filter
// rewrites numeric atoms in place, and the procedure filter forwards them to a stored function.
// Both classes are made together on first demand, which the constructors trigger through the class
// accessors. A null answer from a filter means success, and anything else is an error code carried
// in the pointer.
t_class *g_clip = nullptr;
t_class *g_proc = nullptr;

// Scales first, then applies the minimum, then the maximum, so the limits apply to the scaled
// value. With scale 2 and max 1, 0.7 becomes 1.4 and ends as 1. If min is above max, max wins
// because it is tested last.
void *clip_filter(t_attr_filter_clip *x, long ac, t_atom *av, void *, void *) {
    if (!x) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    ElemType t = attr_elemtype(x->type);
    bool integral = t == ElemType::Char || t == ElemType::Long;
    bool floating = t == ElemType::Float32 || t == ElemType::Float64;
    // Types that are not numeric pass through unchanged and count as success.
    if (!av || (!integral && !floating)) return nullptr;
    for (long i = 0; i < ac; ++i) {
        double v = atom_getfloat(av + i);
        if (x->usescale) v *= x->scale;
        if (x->usemin && v < x->min) v = x->min;
        if (x->usemax && v > x->max) v = x->max;
        if (integral) atom_setlong(av + i, float_to_long(v));
        else atom_setfloat(av + i, v);
    }
    return nullptr;
}

// Reorders the arguments: the filter message carries count and atoms before owner and attribute,
// but the function expects owner and attribute first. Without a function it reports an error
// instead of letting the atoms through.
void *proc_filter(t_attr_filter_proc *x, long ac, t_atom *av, void *owner, void *attr) {
    if (!x || !x->proc || !owner || !attr) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    return x->proc(owner, attr, ac, av);
}

void *proc_setproc(t_attr_filter_proc *x, t_method proc) {
    if (x) x->proc = proc;
    return nullptr;
}

// The type name and the offset must describe the same struct field; the null getter and setter
// leave access to the defaults.
void add_field(t_class *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, static_cast<long>(offset)));
}

}  // namespace

void attr_filter_initclasses() {
    // This one pointer guards both classes, since they are made in the same run.
    if (g_clip) return;
    g_clip = class_new("attr_filter_clip", as_method(attr_filter_clip_new), nullptr, sizeof(t_attr_filter_clip),
                       nullptr, A_CANT, 0);
    class_addmethod(g_clip, as_method(clip_filter), "filter", A_CANT, 0);
    class_addmethod(g_clip, as_method(object_clone_generic), "object_clone", A_CANT, 0);
    add_field(g_clip, "type", "symbol", offsetof(t_attr_filter_clip, type));
    add_field(g_clip, "scale", "float64", offsetof(t_attr_filter_clip, scale));
    add_field(g_clip, "min", "float64", offsetof(t_attr_filter_clip, min));
    add_field(g_clip, "max", "float64", offsetof(t_attr_filter_clip, max));
    add_field(g_clip, "usescale", "char", offsetof(t_attr_filter_clip, usescale));
    add_field(g_clip, "usemin", "char", offsetof(t_attr_filter_clip, usemin));
    add_field(g_clip, "usemax", "char", offsetof(t_attr_filter_clip, usemax));

    g_proc = class_new("attr_filter_proc", as_method(attr_filter_proc_new), nullptr, sizeof(t_attr_filter_proc),
                       nullptr, A_CANT, 0);
    class_addmethod(g_proc, as_method(proc_filter), "filter", A_CANT, 0);
    class_addmethod(g_proc, as_method(proc_setproc), "setproc", A_CANT, 0);
    class_addmethod(g_proc, as_method(object_clone_generic), "object_clone", A_CANT, 0);
}

t_class *attr_filter_clip_class() {
    attr_filter_initclasses();
    return g_clip;
}

t_class *attr_filter_proc_class() {
    attr_filter_initclasses();
    return g_proc;
}

}  // namespace rux

using namespace rux;

extern "C" {

// A new filter clamps to 0..1 without scaling: 1.7 becomes 1 and -0.2 becomes 0. Callers that want
// other limits must set them afterwards.
RUX_API t_object *attr_filter_clip_new(void) {
    t_class *c = attr_filter_clip_class();
    auto *x = c ? static_cast<t_attr_filter_clip *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    x->type = gensym("float64");
    x->scale = 1.0;
    x->min = 0.0;
    x->max = 1.0;
    x->usescale = 0;
    x->usemin = 1;
    x->usemax = 1;
    return reinterpret_cast<t_object *>(x);
}

// A null function is accepted here; proc_filter then answers with an error until "setproc"
// supplies one.
RUX_API t_object *attr_filter_proc_new(t_method proc) {
    t_class *c = attr_filter_proc_class();
    auto *x = c ? static_cast<t_attr_filter_proc *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    x->proc = proc;
    return reinterpret_cast<t_object *>(x);
}

}  // extern "C"
