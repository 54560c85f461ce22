// Small helpers for building class attributes: attributes of attributes, and room for the
// values a getter answers.
#pragma once

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"

// A symbol looked up once per place that names it: the box code runs for every box made.
#define PATCHER_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

namespace rux {

// An attribute of an attribute holding one symbol (a label, category or style).
inline void attr_meta(t_class *c, const char *attr, const char *meta, const char *text) {
    class_attr_addattr_format(c, attr, meta, gensym("symbol"), 0, "z", text);
}
// One holding a long ("invisible", "save", "paint").
inline void attr_meta_long(t_class *c, const char *attr, const char *meta, long value) {
    class_attr_addattr_format(c, attr, meta, gensym("long"), 0, "l", value);
}
// One parsed from text ("default", "enumvals").
inline void attr_meta_parse(t_class *c, const char *attr, const char *meta, const char *type, const char *text) {
    class_attr_addattr_parse(c, attr, meta, gensym(type), 0, text);
}
// Label, category and style together; a null text is left out.
inline void attr_describe(t_class *c, const char *attr, const char *label, const char *category,
                          const char *style = nullptr) {
    if (label) attr_meta(c, attr, "label", label);
    if (category) attr_meta(c, attr, "category", category);
    if (style) attr_meta(c, attr, "style", style);
}

// Makes room for `count` atoms in a getter's answer (allocating when the caller gave none).
inline t_rux_err attr_room(long *ac, t_atom **av, long count) {
    char alloc = 0;
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    if (atom_alloc_array(count, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    *ac = count;
    return RUX_ERR_NONE;
}

// A getter's answer of one long, symbol (null: the empty symbol) or object.
inline t_rux_err attr_give_long(long *ac, t_atom **av, t_atom_long v) {
    if (t_rux_err e = attr_room(ac, av, 1)) return e;
    atom_setlong(*av, v);
    return RUX_ERR_NONE;
}
inline t_rux_err attr_give_sym(long *ac, t_atom **av, t_symbol *s) {
    if (t_rux_err e = attr_room(ac, av, 1)) return e;
    atom_setsym(*av, s ? s : gensym(""));
    return RUX_ERR_NONE;
}
inline t_rux_err attr_give_obj(long *ac, t_atom **av, void *o) {
    if (t_rux_err e = attr_room(ac, av, 1)) return e;
    atom_setobj(*av, o);
    return RUX_ERR_NONE;
}
// A getter's answer of a rectangle as x, y, width, height.
inline t_rux_err attr_give_rect(long *ac, t_atom **av, const t_rect &r) {
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    atom_setfloat(*av, r.x);
    atom_setfloat(*av + 1, r.y);
    atom_setfloat(*av + 2, r.width);
    atom_setfloat(*av + 3, r.height);
    return RUX_ERR_NONE;
}

}  // namespace rux
