// The accessor family: each member reads or writes the attribute its name ends in through the
// attribute interface, so filters, setters and notifications run as for a typed message. Number
// setters pass 32-bit float atoms; char setters pass the argument's low 8 bits, sign-extended.
#pragma once

#include <cstdint>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_uiconvert.h"
#include "classattr.h"

namespace rux {

// Shows or leaves the presentation in a view (the argument's low 8 bits); the patcher's own
// "presentation" setter calls it for each of its views.
t_rux_err patcherview_set_presentation(t_object *view, long flag);

inline t_rux_err access_set_char(t_object *x, t_symbol *s, long c) {
    if (!x || !s) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setlong(&a, static_cast<int8_t>(c));
    return object_attr_setvalueof(x, s, 1, &a);
}

inline t_rux_err access_set_float(t_object *x, t_symbol *s, double f) {
    if (!x) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setfloat(&a, static_cast<float>(f));
    return object_attr_setvalueof(x, s, 1, &a);
}

inline t_rux_err access_set_sym(t_object *x, t_symbol *s, t_symbol *v) {
    if (!x) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setsym(&a, v);
    return object_attr_setvalueof(x, s, 1, &a);
}

}  // namespace rux

#define RUX_ACCESS_CHAR_GET(fn, attr) \
    long fn(t_object *x) { return object_attr_getchar(x, PATCHER_SYM(attr)); }
#define RUX_ACCESS_CHAR_SET(fn, attr) \
    t_rux_err fn(t_object *x, long c) { return rux::access_set_char(x, PATCHER_SYM(attr), c); }
#define RUX_ACCESS_LONG_GET(fn, attr) \
    long fn(t_object *x) { return static_cast<long>(object_attr_getlong(x, PATCHER_SYM(attr))); }
#define RUX_ACCESS_FLOAT_GET(fn, attr) \
    double fn(t_object *x) { return object_attr_getfloat(x, PATCHER_SYM(attr)); }
#define RUX_ACCESS_FLOAT_SET(fn, attr) \
    t_rux_err fn(t_object *x, double f) { return rux::access_set_float(x, PATCHER_SYM(attr), f); }
#define RUX_ACCESS_SYM_GET(fn, attr) \
    t_symbol *fn(t_object *x) { return object_attr_getsym(x, PATCHER_SYM(attr)); }
#define RUX_ACCESS_SYM_SET(fn, attr) \
    t_rux_err fn(t_object *x, t_symbol *s) { return rux::access_set_sym(x, PATCHER_SYM(attr), s); }
#define RUX_ACCESS_OBJ_GET(fn, attr) \
    t_object *fn(t_object *x) { return object_attr_getobj(x, PATCHER_SYM(attr)); }
#define RUX_ACCESS_COLOR_GET(fn, attr) \
    t_rux_err fn(t_object *x, t_jrgba *c) { return object_attr_getcolor(x, PATCHER_SYM(attr), c); }
#define RUX_ACCESS_COLOR_SET(fn, attr) \
    t_rux_err fn(t_object *x, const t_jrgba *c) { return object_attr_setcolor(x, PATCHER_SYM(attr), c); }
#define RUX_ACCESS_RECT_GET(fn, attr) \
    t_rux_err fn(t_object *x, t_rect *r) { return object_attr_get_rect(x, PATCHER_SYM(attr), r); }
#define RUX_ACCESS_RECT_SET(fn, attr) \
    t_rux_err fn(t_object *x, const t_rect *r) { return object_attr_set_rect(x, PATCHER_SYM(attr), r); }
#define RUX_ACCESS_PT_GET(fn, attr) \
    t_rux_err fn(t_object *x, t_pt *pt) { return object_attr_getpt(x, PATCHER_SYM(attr), pt); }
#define RUX_ACCESS_PT_SET(fn, attr) \
    t_rux_err fn(t_object *x, const t_pt *pt) { return object_attr_setpt(x, PATCHER_SYM(attr), pt); }
#define RUX_ACCESS_SIZE_GET(fn, attr) \
    t_rux_err fn(t_object *x, t_size *size) { return object_attr_getsize(x, PATCHER_SYM(attr), size); }
#define RUX_ACCESS_SIZE_SET(fn, attr) \
    t_rux_err fn(t_object *x, const t_size *size) { return object_attr_setsize(x, PATCHER_SYM(attr), size); }
