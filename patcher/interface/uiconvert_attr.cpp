// Colours, rectangles, points and sizes read from and written to attributes. The getters read
// into a local buffer, so they allocate nothing.
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_sysmem.h"
#include "rux_uiconvert.h"
#include "uiconvert_internal.h"
#include "system/preferences/defaults.h"

namespace rux {

bool attr_read_doubles(void *x, t_symbol *s, long n, double *out) {
    // One atom more than expected, so that a longer value shows as one.
    t_atom local[5];
    // ac goes in as the room on offer and comes back as the count the getter stored. For n = 4 it
    // offers all five atoms of local, which is why a larger n is refused before the call.
    long ac = n + 1;
    t_atom *av = local;
    if (!x || !s || n > 4 || object_attr_getvalueof(x, s, &ac, &av) != RUX_ERR_NONE) return false;
    // A two-value attribute read with n = 4 fails here, and so does a five-value one; nothing is
    // padded or cut.
    const bool exact = av && ac == n;
    if (exact)
        for (long i = 0; i < n; ++i) {
            const t_atom &a = av[i];
            // Longs and floats both pass as numbers; an atom of another type, such as a symbol,
            // counts towards n but reads as 0.
            out[i] = a.a_type == A_FLOAT ? static_cast<double>(a.a_w.w_float)
                     : a.a_type == A_LONG ? static_cast<double>(a.a_w.w_long)
                                          : 0.0;
        }
    // A getter may put its own memory in av instead of using local. That memory is freed even when
    // the count was wrong, while local is on the stack and must not reach sysmem_freeptr.
    if (av && av != local) sysmem_freeptr(av);
    return exact;
}

t_rux_err attr_write_floats(void *x, t_symbol *s, long n, const double *v) {
    t_atom av[4];
    for (long i = 0; i < n; ++i) atom_setfloat(av + i, static_cast<float>(v[i]));
    return object_attr_setvalueof(x, s, n, av);
}

void object_getdefaultcolor(t_object *x, t_symbol *s, t_jrgba *out) {
    if (!x || !s || !out) return;
    t_atom *av = nullptr;
    char alloc = 0;
    long ac = 0;
    if (defaults_getvalue(x, s, &av, &alloc, &ac) != RUX_ERR_NONE) return;
    // Atoms past the fourth are ignored, and a shorter default is filled up by atomstojrgba: a
    // single 0.5 gives red 0.5, green and blue 0, alpha 1.
    if (av && ac > 0) atomstojrgba(ac < 4 ? ac : 4, av, out);
    if (alloc) sysmem_freeptr(av);
}

}  // namespace rux

using rux::attr_read_doubles;
using rux::attr_write_floats;

// Needs all four components: a three-value colour is an error here, not an opaque colour. The
// values pass through v, so out keeps its old contents on failure.
t_rux_err object_attr_getcolor(void *x, t_symbol *s, t_jrgba *out) {
    double v[4];
    if (!out || !attr_read_doubles(x, s, 4, v)) return RUX_ERR_GENERIC;
    *out = {v[0], v[1], v[2], v[3]};
    return RUX_ERR_NONE;
}

t_rux_err object_attr_setcolor(void *x, t_symbol *s, const t_jrgba *c) {
    if (!x || !c) return RUX_ERR_GENERIC;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return attr_write_floats(x, s, 4, v);
}

t_rux_err object_attr_get_rect(void *x, t_symbol *s, t_rect *out) {
    double v[4];
    if (!out || !attr_read_doubles(x, s, 4, v)) return RUX_ERR_GENERIC;
    *out = {v[0], v[1], v[2], v[3]};
    return RUX_ERR_NONE;
}

// The order x, y, width, height must match object_attr_get_rect, which assigns by position.
t_rux_err object_attr_set_rect(void *x, t_symbol *s, const t_rect *r) {
    if (!x || !s || !r) return RUX_ERR_GENERIC;
    const double v[4] = {r->x, r->y, r->width, r->height};
    return attr_write_floats(x, s, 4, v);
}

t_rux_err object_attr_getpt(void *x, t_symbol *s, t_pt *out) {
    double v[2];
    if (!out || !attr_read_doubles(x, s, 2, v)) return RUX_ERR_GENERIC;
    *out = {v[0], v[1]};
    return RUX_ERR_NONE;
}

t_rux_err object_attr_setpt(void *x, t_symbol *s, const t_pt *pt) {
    if (!x || !s || !pt) return RUX_ERR_GENERIC;
    const double v[2] = {pt->x, pt->y};
    return attr_write_floats(x, s, 2, v);
}

// Same two-value read as object_attr_getpt; only the meaning of the pair differs.
t_rux_err object_attr_getsize(void *x, t_symbol *s, t_size *out) {
    double v[2];
    if (!out || !attr_read_doubles(x, s, 2, v)) return RUX_ERR_GENERIC;
    *out = {v[0], v[1]};
    return RUX_ERR_NONE;
}

t_rux_err object_attr_setsize(void *x, t_symbol *s, const t_size *size) {
    if (!x || !s || !size) return RUX_ERR_GENERIC;
    const double v[2] = {size->width, size->height};
    return attr_write_floats(x, s, 2, v);
}
