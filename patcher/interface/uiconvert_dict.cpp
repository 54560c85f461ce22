// Colours, rectangles and points as dictionary entries.
#include "rux_atom.h"
#include "rux_uiconvert.h"

namespace {

// Tests the dictionary and key for its callers, which test only their own struct pointer. n may be
// at most 4, the size of av.
t_rux_err append_floats(t_dictionary *d, t_symbol *key, long n, const double *v) {
    if (!d || !key) return RUX_ERR_GENERIC;
    t_atom av[4];
    for (long i = 0; i < n; ++i) atom_setfloat(av + i, static_cast<float>(v[i]));
    return dictionary_appendatoms(d, key, n, av);
}

// The stored atoms: the lookup's error when the key is missing.
t_rux_err lookup(t_dictionary *d, t_symbol *key, long *ac, t_atom **av) {
    *ac = 0;
    *av = nullptr;
    // The count and pointer are cleared before this test, so a caller sees an empty list after an
    // early return too.
    if (!d || !key) return RUX_ERR_GENERIC;
    t_rux_err err = dictionary_lookupatoms(d, key, ac, av);
    // Keeps count and pointer in step: a successful lookup without atoms counts as empty, so
    // callers need to test only the count.
    if (err == RUX_ERR_NONE && !*av) *ac = 0;
    return err;
}

// At least n stored values as doubles: the lookup's error when missing, -1 with fewer.
t_rux_err get_doubles(t_dictionary *d, t_symbol *key, long n, double *out) {
    long ac;
    t_atom *av;
    t_rux_err err = lookup(d, key, &ac, &av);
    if (err != RUX_ERR_NONE) return err;
    // Extra atoms are accepted and ignored, unlike attr_read_doubles, which wants the exact count.
    // A short list fails before anything is written to out.
    if (ac < n) return RUX_ERR_GENERIC;
    for (long i = 0; i < n; ++i) out[i] = atom_getfloat(av + i);
    return RUX_ERR_NONE;
}

// The stored atoms converted by `convert`, or the default (when given) and the lookup's error.
template <typename T, typename Convert>
t_rux_err get_with_default(t_dictionary *d, t_symbol *key, T *out, const T *def, Convert convert) {
    if (!out) return RUX_ERR_GENERIC;
    long ac;
    t_atom *av;
    t_rux_err err = lookup(d, key, &ac, &av);
    if (err != RUX_ERR_NONE) {
        // The error is still returned after the default is stored, so a caller that passes a
        // default can use out whatever the result. Without one, out stays as it was.
        if (def) *out = *def;
        return err;
    }
    // The default stands in only for a failed lookup. An entry that is merely short is converted
    // as it is: three atoms read as a colour get alpha 1.
    convert(ac, av, out);
    return RUX_ERR_NONE;
}

}  // namespace

t_rux_err dictionary_appendjrgba(t_dictionary *d, t_symbol *key, const t_jrgba *c) {
    if (!c) return RUX_ERR_GENERIC;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return append_floats(d, key, 4, v);
}

// Because atomstojrgba does the conversion, symbols and counts are not checked, and an empty entry
// gives opaque black instead of def.
t_rux_err dictionary_getdefjrgba(t_dictionary *d, t_symbol *key, t_jrgba *out, const t_jrgba *def) {
    return get_with_default(d, key, out, def, [](long ac, t_atom *av, t_jrgba *c) { atomstojrgba(ac, av, c); });
}

t_rux_err dictionary_appendrgbcolor(t_dictionary *d, t_symbol *key, const RGBColor *c, long flags) {
    if (!d || !key || !c) return RUX_ERR_GENERIC;
    t_atom av[4];
    rgbtoatoms(c, av, flags);
    // The count must follow what rgbtoatoms filled: without bit 0 the fourth atom is never set and
    // must not be stored.
    return dictionary_appendatoms(d, key, (flags & 1) ? 4 : 3, av);
}

// flags must be the same as when the entry was written. A component stored as the long 128 and
// read with bit 0 set would be taken as 128.0 and clamp to 65535.
t_rux_err dictionary_getdefrgbcolor(t_dictionary *d, t_symbol *key, RGBColor *out, const RGBColor *def, long flags) {
    return get_with_default(d, key, out, def,
                            [flags](long ac, t_atom *av, RGBColor *c) { atomstorgb(ac, av, c, flags); });
}

t_rux_err dictionary_appendtrect(t_dictionary *d, t_symbol *key, const t_rect *r) {
    if (!r) return RUX_ERR_GENERIC;
    const double v[4] = {r->x, r->y, r->width, r->height};
    return append_floats(d, key, 4, v);
}

// Reads into v first, so a missing or short entry leaves out untouched.
t_rux_err dictionary_gettrect(t_dictionary *d, t_symbol *key, t_rect *out) {
    double v[4];
    if (!out) return RUX_ERR_GENERIC;
    t_rux_err err = get_doubles(d, key, 4, v);
    if (err == RUX_ERR_NONE) *out = {v[0], v[1], v[2], v[3]};
    return err;
}

t_rux_err dictionary_appendtpt(t_dictionary *d, t_symbol *key, const t_pt *pt) {
    if (!pt) return RUX_ERR_GENERIC;
    const double v[2] = {pt->x, pt->y};
    return append_floats(d, key, 2, v);
}

// Takes the first two atoms, so a stored rectangle would also read as a point, from its x and y.
t_rux_err dictionary_gettpt(t_dictionary *d, t_symbol *key, t_pt *out) {
    double v[2];
    if (!out) return RUX_ERR_GENERIC;
    t_rux_err err = get_doubles(d, key, 2, v);
    if (err == RUX_ERR_NONE) *out = {v[0], v[1]};
    return err;
}

// Stores edges as longs, not a size: a rectangle at 10, 20 that is 100 wide and 50 high is written
// as 10 20 110 70. An entry from dictionary_appendtrect therefore can't be read back with
// dictionary_getqdrect.
t_rux_err dictionary_appendqdrect(t_dictionary *d, t_symbol *key, const Rect *r) {
    if (!d || !key || !r) return RUX_ERR_GENERIC;
    t_atom av[4];
    atom_setlong(av, r->left);
    atom_setlong(av + 1, r->top);
    atom_setlong(av + 2, r->right);
    atom_setlong(av + 3, r->bottom);
    return dictionary_appendatoms(d, key, 4, av);
}

t_rux_err dictionary_getqdrect(t_dictionary *d, t_symbol *key, Rect *out) {
    if (!out) return RUX_ERR_GENERIC;
    long ac;
    t_atom *av;
    t_rux_err err = lookup(d, key, &ac, &av);
    if (err != RUX_ERR_NONE) return err;
    // Tested before the first field is set, so out is either filled whole or left alone.
    if (ac < 4) return RUX_ERR_GENERIC;
    // The fields are 16 bits wide, so only edges from -32768 to 32767 come back as stored.
    out->left = static_cast<int16_t>(atom_getlong(av));
    out->top = static_cast<int16_t>(atom_getlong(av + 1));
    out->right = static_cast<int16_t>(atom_getlong(av + 2));
    out->bottom = static_cast<int16_t>(atom_getlong(av + 3));
    return RUX_ERR_NONE;
}
