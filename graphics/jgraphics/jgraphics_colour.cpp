// Colour records: setting, copying, comparing, clamping, toolkit colours, and colours read from
// atoms and attributes.
#include <cstdint>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Not a number fails both comparisons and comes back as it is; jgraphics_round later turns it into
// 0.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

double atom_number(const t_atom &a) { return atom_getfloat(&a); }

double atom_integer(const t_atom &a) { return atom_getlong(&a); }

// The value is narrowed to float, so a colour that travels through atoms may differ slightly from
// the doubles it came from.
void set_float(t_atom &a, double v) {
    a.a_type = A_FLOAT;
    a.a_w.w_float = static_cast<float>(v);
}

// Asks the attribute for its byte offset and points straight into the object. This holds only for
// an attribute whose value is a whole t_jrgba stored inside x; writes through the pointer bypass
// the attribute's setter.
t_jrgba *colour_field(t_object *x, t_object *attr) {
    auto offset = reinterpret_cast<intptr_t>(object_method(attr, gensym("getoffset")));
    return reinterpret_cast<t_jrgba *>(reinterpret_cast<char *>(x) + offset);
}

// The attribute that an older colour attribute stands for: its "alias", unless that is the
// placeholder "attrname" or empty.
t_symbol *alias_of(t_object *attr) {
    long ac = 0;
    t_atom *av = nullptr;
    t_symbol *alias = nullptr;
    if (object_attr_getvalueof(attr, gensym("alias"), &ac, &av) == 0 && ac > 0 && av && av[0].a_type == A_SYM)
        alias = av[0].a_w.w_sym;
    // The atoms fetched above are this function's to release, so the symbol is taken out of them
    // first.
    sysmem_freeptr(av);
    if (alias == gensym("attrname") || alias == gensym("")) return nullptr;
    return alias;
}

t_rux_err set_four(void *ob, t_symbol *s, const double v[4]) {
    t_atom av[4];
    for (int i = 0; i < 4; ++i) set_float(av[i], v[i]);
    return object_attr_setvalueof(ob, s, 4, av);
}

}  // namespace

juce::Colour jgraphics_rgba_to_colour(double r, double g, double b, double a) {
    // Clamping comes before scaling so the cast to a byte cannot wrap: 1.2 gives 255, and 0.5
    // gives 127.5, which rounds up to 128.
    auto byte = [](double v) { return static_cast<juce::uint8>(jgraphics_round(clamp01(v) * 255.0)); };
    return juce::Colour(byte(r), byte(g), byte(b), byte(a));
}

juce::Colour jrgba_to_colour(const t_jrgba *c) { return jgraphics_rgba_to_colour(c->red, c->green, c->blue, c->alpha); }

// Channels come back in steps of 1/255, so a round trip is not exact: 0.5 becomes byte 128 and
// returns as about 0.502.
void jrgba_from_colour(juce::Colour c, t_jrgba *out) {
    if (!out) return;
    const juce::uint32 argb = c.getARGB();
    out->red = ((argb >> 16) & 0xff) / 255.0;
    out->green = ((argb >> 8) & 0xff) / 255.0;
    out->blue = (argb & 0xff) / 255.0;
    out->alpha = ((argb >> 24) & 0xff) / 255.0;
}

extern "C" {

RUX_API t_jrgba *jrgba_set(t_jrgba *prgba, double r, double g, double b, double a) {
    if (!prgba) return prgba;
    prgba->red = r;
    prgba->green = g;
    prgba->blue = b;
    prgba->alpha = a;
    return prgba;
}

RUX_API void jrgba_copy(t_jrgba *dest, const t_jrgba *src) {
    if (dest && src) *dest = *src;
}

// Compares exactly, without a tolerance. A null on either side gives 0, even when both are null.
RUX_API long jrgba_compare(const t_jrgba *a, const t_jrgba *b) {
    return a && b && a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

RUX_API void jgraphics_clip_rgba(t_jrgba *rgba) {
    if (!rgba) return;
    rgba->red = clamp01(rgba->red);
    rgba->green = clamp01(rgba->green);
    rgba->blue = clamp01(rgba->blue);
    rgba->alpha = clamp01(rgba->alpha);
}

// Needs at least three atoms and otherwise leaves c untouched. Values are stored unclamped, and a
// missing alpha means opaque.
RUX_API t_rux_err atoms_to_jrgba(long argc, t_atom *argv, t_jrgba *c) {
    if (argc < 3 || !argv || !c) return -1;
    c->red = atom_number(argv[0]);
    c->green = atom_number(argv[1]);
    c->blue = atom_number(argv[2]);
    c->alpha = argc > 3 ? atom_number(argv[3]) : 1.0;
    return 0;
}

// Looser than atoms_to_jrgba: one atom is enough, and missing channels are filled in, so a lone
// 0.5 reads as (0.5, 0, 0, 1). On failure the result is 1 and c keeps its old value.
RUX_API t_rux_err object_attr_getjrgba(void *ob, t_symbol *s, t_jrgba *c) {
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(ob, s, &ac, &av) != 0 || ac <= 0 || !av) {
        sysmem_freeptr(av);
        return 1;
    }
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < ac && i < 4; ++i) v[i] = atom_number(av[i]);
    sysmem_freeptr(av);
    if (c) jrgba_set(c, v[0], v[1], v[2], v[3]);
    return 0;
}

RUX_API t_rux_err object_attr_setjrgba(void *ob, t_symbol *s, const t_jrgba *c) {
    if (!c) return -1;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return set_four(ob, s, v);
}

// Missing arguments reset their channels instead of keeping them, so a call with none stores
// opaque black. Values are not clamped.
RUX_API t_rux_err jgraphics_attr_setrgba(t_object *x, t_object *attr, long argc, t_atom *argv) {
    if (!x || !attr) return 0;
    if (!argv) argc = 0;
    t_jrgba *c = colour_field(x, attr);
    c->red = argc > 0 ? atom_number(argv[0]) : 0;
    c->green = argc > 1 ? atom_number(argv[1]) : 0;
    c->blue = argc > 2 ? atom_number(argv[2]) : 0;
    c->alpha = argc > 3 ? atom_number(argv[3]) : 1;
    return 0;
}

// Takes channels from 0 to 255: 51 becomes 0.2 and 300 is clamped to 1. A fourth argument is
// ignored and alpha is set to 1. With an alias the colour goes through that attribute's own setter
// and the field of this one stays unwritten.
RUX_API t_rux_err jgraphics_attr_setrgb_alias(t_object *x, t_object *attr, long argc, t_atom *argv) {
    if (!x || !attr) return 0;
    if (!argv) argc = 0;
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 3; ++i) v[i] = clamp01(atom_integer(argv[i]) / 255.0);
    if (t_symbol *alias = alias_of(attr)) return set_four(x, alias, v);
    jrgba_set(colour_field(x, attr), v[0], v[1], v[2], v[3]);
    return 0;
}

}  // extern "C"
