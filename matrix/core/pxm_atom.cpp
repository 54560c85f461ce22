// Atom helpers. Float-to-integer steps go through the library's one conversion, so values out
// of the 32-bit range give the same answer everywhere in the library.
#include "pxm_atom.h"

#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/core/pxm_result.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace {

t_symbol *empty_symbol() {
    static t_symbol *const s = gensym("");
    return s;
}

template <typename T, typename Read>
t_pxm_result arg_get(T *out, long index, long ac, const t_atom *av, Read read) {
    if (!out || !av || ac <= 0 || index < 0 || index >= ac) return PXM_ERR_GENERIC;
    *out = read(av + index);
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

PXM_API t_atom_long pxm_atom_getlong(const t_atom *a) {
    if (!a) return 0;
    if (a->a_type == A_LONG) return a->a_w.w_long;
    if (a->a_type == A_FLOAT) return pxm::pxm_int32_trunc(a->a_w.w_float);
    return 0;
}

PXM_API t_atom_float pxm_atom_getfloat(const t_atom *a) {
    if (!a) return 0.0f;
    if (a->a_type == A_LONG) return static_cast<t_atom_float>(a->a_w.w_long);
    if (a->a_type == A_FLOAT) return a->a_w.w_float;
    return 0.0f;
}

PXM_API t_symbol *pxm_atom_getsym(const t_atom *a) {
    if (a && a->a_type == A_SYM && a->a_w.w_sym) return a->a_w.w_sym;
    return empty_symbol();
}

PXM_API void *pxm_atom_getobj(const t_atom *a) { return a && a->a_type == A_OBJ ? a->a_w.w_obj : nullptr; }

PXM_API t_atom_long pxm_atom_getcharfix(const t_atom *a) {
    if (!a) return 0;
    double v = 0.0;
    if (a->a_type == A_LONG) v = a->a_w.w_long;
    else if (a->a_type == A_FLOAT) v = static_cast<double>(a->a_w.w_float) * 255.0;
    else return 0;
    // Clamped before the conversion, so no value leaves the range on the way.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return pxm::pxm_int32_trunc(v);
}

// The runtime's setters refuse a null atom as an invalid pointer, as these do.
PXM_API t_pxm_result pxm_atom_setlong(t_atom *a, t_atom_long v) { return pxm::map_result(atom_setlong(a, v)); }

PXM_API t_pxm_result pxm_atom_setfloat(t_atom *a, double v) { return pxm::map_result(atom_setfloat(a, v)); }

PXM_API t_pxm_result pxm_atom_setsym(t_atom *a, t_symbol *s) { return pxm::map_result(atom_setsym(a, s)); }

PXM_API t_pxm_result pxm_atom_setobj(t_atom *a, void *o) { return pxm::map_result(atom_setobj(a, o)); }

PXM_API t_pxm_result pxm_atom_arg_getlong(t_atom_long *out, long index, long ac, const t_atom *av) {
    return arg_get(out, index, ac, av, pxm_atom_getlong);
}

PXM_API t_pxm_result pxm_atom_arg_getfloat(float *out, long index, long ac, const t_atom *av) {
    return arg_get(out, index, ac, av, pxm_atom_getfloat);
}

PXM_API t_pxm_result pxm_atom_arg_getdouble(double *out, long index, long ac, const t_atom *av) {
    return arg_get(out, index, ac, av, [](const t_atom *a) { return static_cast<double>(pxm_atom_getfloat(a)); });
}

PXM_API t_pxm_result pxm_atom_arg_getsym(t_symbol **out, long index, long ac, const t_atom *av) {
    return arg_get(out, index, ac, av, pxm_atom_getsym);
}

}  // extern "C"
