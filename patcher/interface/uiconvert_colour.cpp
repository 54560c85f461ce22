// Colours between atom lists, the 16-bit colours of the older calls and the box colour palettes.
#include <cmath>
#include <cstdint>

#include "rux_atom.h"
#include "rux_uiconvert.h"
#include "app/palette.h"
#include "patcher/boxes/jbox_internal.h"

namespace {

// A 0..1 component as 16 bits: clamped, NaN as 0, then times 65535 plus a half, truncated.
uint16_t component16(double v) {
    // Written as a negated test because every comparison with NaN is false, so NaN lands here and
    // never reaches the integer cast.
    if (!(v > 0)) return 0;
    if (v >= 1) return 65535;
    // For example 0.5 gives 32767.5 + 0.5 = 32768.
    return static_cast<uint16_t>(v * 65535.0 + 0.5);
}

double atom_or_zero(long argc, const t_atom *argv, long i) {
    return argv && i < argc ? atom_getfloat(const_cast<t_atom *>(argv + i)) : 0.0;
}

}  // namespace

void atomstojrgba(long argc, const t_atom *argv, t_jrgba *out) {
    if (!out) return;
    // Zeroing the count makes a null list an empty one, so alpha takes its default of 1 and the
    // result is opaque black.
    if (!argv) argc = 0;
    out->red = atom_or_zero(argc, argv, 0);
    out->green = atom_or_zero(argc, argv, 1);
    out->blue = atom_or_zero(argc, argv, 2);
    out->alpha = argc >= 4 ? atom_or_zero(argc, argv, 3) : 1.0;
}

// Bit 0 of flags picks the scale of the atoms: set, they are floats from 0 to 1; clear, longs from
// 0 to 255. Missing components are 0 in both.
void atomstorgb(long argc, const t_atom *argv, RGBColor *out, long flags) {
    if (!out) return;
    // The long branch below tests only i < argc before touching argv, so it relies on this.
    if (!argv) argc = 0;
    uint16_t c[3];
    for (long i = 0; i < 3; ++i) {
        if (flags & 1) {
            // Truncated, not rounded: 0.5 gives 32767. Out of range and NaN clamp.
            const double v = atom_or_zero(argc, argv, i) * 65535.0;
            c[i] = !(v > 0) ? 0 : v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
        } else {
            const t_atom_long v = i < argc ? atom_getlong(const_cast<t_atom *>(argv + i)) : 0;
            // 257 is 65535 / 255, so the byte is repeated in both halves: 128 becomes 32896 and
            // 255 becomes 65535. Clamping comes before the product so that it fits 16 bits.
            c[i] = v <= 0 ? 0 : v >= 255 ? 65535 : static_cast<uint16_t>(v * 257);
        }
    }
    *out = {c[0], c[1], c[2]};
}

// argv must have room for four atoms. Components are not clamped.
void jrgba_to_atoms(const t_jrgba *c, t_atom *argv) {
    if (!c || !argv) return;
    atom_setfloat(argv, static_cast<float>(c->red));
    atom_setfloat(argv + 1, static_cast<float>(c->green));
    atom_setfloat(argv + 2, static_cast<float>(c->blue));
    atom_setfloat(argv + 3, static_cast<float>(c->alpha));
}

void jrgbatoatoms(const t_jrgba *c, t_atom *argv) { jrgba_to_atoms(c, argv); }

// Writes four atoms when bit 0 of flags is set and three when it is clear; argv must have that
// room.
void rgbtoatoms(const RGBColor *c, t_atom *argv, long flags) {
    if (!c || !argv) return;
    const uint16_t v[3] = {c->red, c->green, c->blue};
    for (int i = 0; i < 3; ++i) {
        if (flags & 1)
            atom_setfloat(argv + i, static_cast<float>(v[i] / 65535.0));
        else
            atom_setlong(argv + i, v[i] >> 8);
    }
    if (flags & 1) atom_setfloat(argv + 3, 1.0f);
}

// The palette holds no alpha, so the colour is always opaque.
void set_jrgba_from_palette_index(short index, t_jrgba *out) {
    if (!out) return;
    const RGBColor c = rux::palette_getcolor(index);
    *out = {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1.0};
}

void set_jrgba_from_boxcolor_index(short index, t_jrgba *out) {
    if (out) *out = rux::jbox_boxcolour_index(index);
}

// Alpha plays no part in the match. Rounding in component16 matters: a component made by dividing
// a 16-bit value by 65535 comes back as that same value, where truncation could land one below.
long get_boxcolor_index_from_jrgba(const t_jrgba *c) {
    if (!c) return -1;
    return rux::boxcolor_rgb2index(RGBColor{component16(c->red), component16(c->green), component16(c->blue)});
}
