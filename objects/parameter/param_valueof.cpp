// The "valueof" attribute that an owner carries while in parameter mode: the parameter's value,
// with every setting of the parameter as an attribute of its own so that it is saved with the box
// and shown by the inspector.
#include <cmath>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jpatcher.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr.h"
#include "objects/parameter/param_internal.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

// Builds and serves the valueof attribute that ties an owner to its parameter object. Writing
// valueof clamps the value, updates lval and then sets the owner, while each setting hangs on
// valueof as an attribute whose accessors find the owner through parameter_owner and the parameter
// through param_of. Most settings are forwarded to the parameter object; the names have setters of
// their own that keep the box's scripting name and the long name in step. param_mode_switch adds
// the attribute and removes it.
t_object *owner_of(t_object *valueof) { return object_attr_getobj(valueof, psyms().parameter_owner); }

// The setting's name is also the attribute name on the parameter object, which is what lets one
// pair of forwarders serve many settings.
t_symbol *name_of(t_object *meta) { return reinterpret_cast<t_attr *>(meta)->name; }

t_object *box_of(t_object *owner) {
    t_object *box = nullptr;
    if (!owner || object_obex_lookup(owner, psyms().B, &box) != RUX_ERR_NONE) return nullptr;
    return box;
}

t_object *patcher_of(t_object *owner) {
    t_object *p = nullptr;
    if (!owner || object_obex_lookup(owner, psyms().P, &p) != RUX_ERR_NONE) return nullptr;
    return p;
}

// The type is checked before the union is read, so a number or an empty list gives the empty
// symbol.
t_symbol *first_sym(long ac, const t_atom *av) {
    return ac > 0 && av && av->a_type == A_SYM && av->a_w.w_sym ? av->a_w.w_sym : psyms().empty;
}

// The zero of the attribute's type, for an owner that has lost its parameter.
t_rux_err give_zero(t_object *meta, long *ac, t_atom **av) {
    t_symbol *type = reinterpret_cast<t_attr *>(meta)->type;
    if (type == gensym("symbol")) return attr_give_sym(ac, av, psyms().empty);
    if (type == gensym("float64")) {
        if (t_rux_err e = attr_room(ac, av, 1)) return e;
        atom_setfloat(*av, 0);
        return RUX_ERR_NONE;
    }
    // Every other type, including char and atom, answers a long 0.
    return attr_give_long(ac, av, 0);
}

// Settings that live in the parameter object are read and written there, so that its clients
// (the hub, the window) hear of the change.
t_rux_err forward_get(t_object *valueof, t_object *meta, long *ac, t_atom **av) {
    // Looked up on each access, because the owner can lose its parameter while this attribute
    // lives on.
    t_param_object *p = param_of(owner_of(valueof));
    if (!p) return give_zero(meta, ac, av);
    return object_attr_getvalueof(p, name_of(meta), ac, av);
}

t_rux_err forward_set(t_object *valueof, t_object *meta, long ac, t_atom *av) {
    // Without a parameter the write is dropped and still reports success.
    if (t_param_object *p = param_of(owner_of(valueof))) object_attr_setvalueof(p, name_of(meta), ac, av);
    return RUX_ERR_NONE;
}

// Never returns null, so callers may read name[0] directly.
t_symbol *scripting_name(t_object *owner) {
    t_object *box = box_of(owner);
    t_symbol *s = box ? jbox_get_varname(box) : nullptr;
    return s ? s : psyms().empty;
}

// Goes through the setting's own setter, so writing parameter_name here runs name_set and writing
// parameter_longname runs longname_set.
void set_meta(t_object *owner, t_symbol *meta, long ac, t_atom *av) {
    object_attr_attr_setvalueof(owner, psyms().valueof, meta, ac, av);
}

void set_meta_sym(t_object *owner, t_symbol *meta, t_symbol *v) {
    t_atom a;
    atom_setsym(&a, v);
    set_meta(owner, meta, 1, &a);
}

t_rux_err name_get(t_object *valueof, t_object *, long *ac, t_atom **av) {
    return attr_give_sym(ac, av, scripting_name(owner_of(valueof)));
}

// With a value this renames the box. Without one it only makes sure that the box has a name: an
// existing name stays, and an unnamed box gets a unique one from its class name.
t_rux_err name_set(t_object *valueof, t_object *, long ac, t_atom *av) {
    t_object *owner = owner_of(valueof);
    t_object *box = box_of(owner);
    if (!box) return RUX_ERR_NONE;
    t_symbol *before = scripting_name(owner);
    if (ac > 0) {
        t_symbol *s = first_sym(ac, av);
        if (before == s) return RUX_ERR_NONE;
        jbox_set_varname(box, s);
    } else {
        if (before->name[0]) return RUX_ERR_NONE;
        t_object *patcher = patcher_of(owner);
        if (!patcher) return RUX_ERR_NONE;
        jbox_set_varname(box, jpatcher_uniqueboxname(patcher, object_classname(owner)));
    }
    // Read back instead of assumed, since the box may not have taken the requested name.
    t_symbol *after = scripting_name(owner);
    t_param_object *p = param_of(owner);
    // Only a name that was really given links again: a refused one would loop.
    if (p && p->linknames && after != before && after->name[0]) {
        t_atom a;
        atom_setlong(&a, 1);
        // Runs linknames_set, which copies the new scripting name to the long name.
        set_meta(owner, psyms().parameter_linknames, 1, &a);
    }
    return RUX_ERR_NONE;
}

t_rux_err linknames_set(t_object *valueof, t_object *, long ac, t_atom *av) {
    t_object *owner = owner_of(valueof);
    t_param_object *p = param_of(owner);
    if (!p) return RUX_ERR_NONE;
    p->linknames = ac > 0 && av && atom_getlong(av) != 0;
    if (!p->linknames) return RUX_ERR_NONE;
    const ParamSyms &s = psyms();
    t_symbol *name = scripting_name(owner);
    // An unnamed box takes the parameter's name. With the long name "dial", name_set names the box
    // "dial" and calls back here; this second pass finds the name and takes the other branch,
    // which ends the exchange.
    if (!name->name[0]) set_meta_sym(owner, s.parameter_name, p->longname);
    else set_meta_sym(owner, s.parameter_longname, name);
    return RUX_ERR_NONE;
}

// While names are linked, the box's name wins over the one given: for a box named "cutoff", a
// request for "gain" still stores "cutoff". An empty name is ignored.
t_rux_err longname_set(t_object *valueof, t_object *, long ac, t_atom *av) {
    t_object *owner = owner_of(valueof);
    t_param_object *p = param_of(owner);
    t_symbol *v = first_sym(ac, av);
    if (!p || !v->name[0]) return RUX_ERR_NONE;
    t_symbol *name = scripting_name(owner);
    p->longname = p->linknames && name->name[0] ? name : v;
    // Registration is queued, so several changes in a row lead to one run. That run moves the
    // table key and may still alter the name, for example to "cutoff[1]" when "cutoff" is taken by
    // a parameter that is not bogus.
    qelem_set(p->qelem);
    return RUX_ERR_NONE;
}

// A missing value counts as 0, which param_set_lval then fits to the range.
t_rux_err lval_set(t_object *valueof, t_object *, long ac, t_atom *av) {
    if (t_param_object *p = param_of(owner_of(valueof)))
        param_set_lval(p, ac > 0 && av ? static_cast<double>(atom_getfloat(av)) : 0.0);
    return RUX_ERR_NONE;
}

// The ids of the boxes that hold the owner, outermost first, joined by "::".
t_rux_err path_get(t_object *valueof, t_object *, long *ac, t_atom **av) {
    t_object *owner = owner_of(valueof);
    if (!owner) return attr_give_sym(ac, av, psyms().empty);
    std::vector<t_object *> boxes;
    // Boxes are collected from the inside out and read in reverse below, so "obj-3" inside the
    // patcher of box "obj-1" gives "obj-1::obj-3".
    if (t_object *own = box_of(owner)) boxes.push_back(own);
    for (t_object *p = patcher_of(owner); p; p = jpatcher_get_parentpatcher(p)) {
        t_object *box = jpatcher_get_box(p);
        // A patcher without a box of its own is the outermost one.
        if (!box) break;
        boxes.push_back(box);
    }
    std::string path;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        t_symbol *id = jbox_get_id(*it);
        if (!id || !id->name[0]) {
            object_error(owner, "error constructing path for parameter object");
            // A box without an id is reported and left out, so the path comes out shorter but is
            // still returned.
            continue;
        }
        if (!path.empty()) path += "::";
        path += id->name;
    }
    return attr_give_sym(ac, av, gensym(path.c_str()));
}

// The path is worked out on each read, so a value written to it, such as one restored from a saved
// box, is accepted and dropped.
t_rux_err ignore_set(t_object *, t_object *, long, t_atom *) { return RUX_ERR_NONE; }

// The owner is asked each time and no copy of its value is kept here; an owner that gives nothing
// reads as 0.
t_rux_err valueof_get(t_object *owner, t_object *, long *ac, t_atom **av) {
    long n = 0;
    t_atom *list = nullptr;
    double v = 0;
    if (object_getvalueof(owner, &n, &list) == RUX_ERR_NONE && n > 0 && list) v = atom_getfloat(list);
    // Freed before attr_room, whose failure returns early and would leak the list.
    sysmem_freeptr(list);
    if (t_rux_err e = attr_room(ac, av, 1)) return e;
    atom_setfloat(*av, v);
    return RUX_ERR_NONE;
}

t_rux_err valueof_set(t_object *owner, t_object *attr, long ac, t_atom *av) {
    const ParamSyms &s = psyms();
    // The parameter and the owner may both write valueof while a write is under way; the flag ends
    // such nested writes here.
    if (object_attr_getlong(attr, s.valueof_setting) == 1) return RUX_ERR_NONE;
    t_param_object *p = param_of(owner);
    if (!p) return RUX_ERR_NONE;
    // An enum of three entries allows 0 to 2, whatever mmin and mmax say.
    double lo = p->type == 2 ? 0.0 : p->mmin;
    double hi = p->type == 2 ? static_cast<double>(p->enumcount - 1) : p->mmax;
    double v = ac > 0 && av ? static_cast<double>(atom_getfloat(av)) : 0.0;
    // As in param_set_lval, the negated test sends NaN to the lower end.
    if (!(v > lo)) v = lo;
    else if (!(v < hi)) v = hi;
    // Rounds down, not towards zero: 3.7 becomes 3 and -1.5 becomes -2.
    if (p->type == 1 || p->type == 2) v = std::floor(v);
    object_attr_setlong(attr, s.valueof_setting, 1);
    // When param_set_lval started this write, its busy flag makes this call return at once, and
    // only the owner is left to set.
    param_set_lval(p, v);
    t_atom a;
    atom_setfloat(&a, v);
    object_setvalueof(owner, 1, &a);
    // Has to be cleared on the way out, or every later write to valueof would be refused.
    object_attr_setlong(attr, s.valueof_setting, 0);
    return RUX_ERR_NONE;
}

// Describes one setting of valueof. The accessors receive the valueof attribute as their object
// and the setting as their attribute, not the owner.
struct MetaSpec {
    const char *name;
    const char *type;
    bool saved;
    t_method get;
    t_method set;
};

void add_meta(t_object *valueof, const MetaSpec &m) {
    t_object *meta = attribute_new(m.name, gensym(m.type), 0, m.get, m.set);
    if (!meta) return;
    // Only settings marked as saved carry the "save" attribute.
    if (m.saved) object_addattr(meta, attribute_new_format("save", gensym("long"), 0, "l", 1L));
    object_addattr(valueof, meta);
}

t_object *make_valueof(t_object *owner) {
    t_object *attr = attribute_new("valueof", gensym("float64"), 0, param_fn(valueof_get), param_fn(valueof_set));
    if (!attr) return nullptr;
    if (object_addattr(owner, attr) != RUX_ERR_NONE) {
        // The owner did not take the attribute, so it is still ours to free.
        object_free(attr);
        return nullptr;
    }
    object_addattr(attr, attribute_new_format("invisible", gensym("long"), 0, "l", 1L));
    object_addattr(attr, attribute_new_format("label", gensym("symbol"), 0, "z", "Parameter Value"));
    object_addattr(attr, attribute_new_format("save", gensym("long"), 0, "l", 1L));
    object_addattr(attr, attribute_new_parse("default", gensym("float64"), 0, "0"));
    object_addattr(attr, attribute_new_format("category", gensym("symbol"), 0, "z", "Parameter"));
    object_addattr(attr, attribute_new_format("attr_attr_save", gensym("long"), 0, "l", 1L));
    // The flag sits on the attribute itself, so each owner has its own guard.
    object_addattr(attr, attribute_new_format("valueof_setting", gensym("long"), 0, "l", 0L));
    t_atom o;
    atom_setobj(&o, owner);
    // Accessors of the settings are handed valueof alone; this is how owner_of gets back to the
    // owner.
    object_addattr(attr, attribute_new_atoms("parameter_owner", gensym("object"), 0, 1, &o));
    const t_method fg = param_fn(forward_get), fs = param_fn(forward_set);
    const MetaSpec metas[] = {
        {"parameter_order", "long", true, fg, fs},
        {"parameter_path", "symbol", true, param_fn(path_get), param_fn(ignore_set)},
        {"parameter_linknames", "char", true, fg, param_fn(linknames_set)},
        {"parameter_longname", "symbol", true, fg, param_fn(longname_set)},
        {"parameter_shortname", "symbol", true, fg, fs},
        {"parameter_type", "long", true, fg, fs},
        {"parameter_mmin", "float64", true, fg, fs},
        {"parameter_mmax", "float64", true, fg, fs},
        {"parameter_mval", "atom", false, fg, fs},
        {"parameter_enum", "atom", true, fg, fs},
        {"parameter_lmin", "float64", false, fg, fs},
        {"parameter_lmax", "float64", false, fg, fs},
        {"parameter_lval", "float64", false, fg, param_fn(lval_set)},
        {"parameter_initial_enable", "char", true, fg, fs},
        {"parameter_initial", "float64", true, fg, fs},
        {"parameter_scalemode", "long", true, fg, fs},
        {"parameter_scaleval", "float64", true, fg, fs},
        {"parameter_steps", "long", true, fg, fs},
        {"parameter_speedlim", "long", true, fg, fs},
        {"parameter_units", "symbol", true, fg, fs},
        {"parameter_info", "symbol", true, fg, fs},
        {"parameter_name", "symbol", false, param_fn(name_get), param_fn(name_set)},
    };
    for (const MetaSpec &m : metas) add_meta(attr, m);
    if (t_object *name = object_attr_get(attr, psyms().parameter_name))
        object_addattr(name, attribute_new_format("invisible", gensym("long"), 0, "l", 1L));
    return attr;
}

}  // namespace

// Null means that the owner is not in parameter mode, which makes param_set_lval do nothing.
t_object *param_valueof_attr(t_object *owner) { return owner ? object_attr_get(owner, psyms().valueof) : nullptr; }

t_rux_err param_mode_switch(t_object *owner, long on) {
    t_param_object *p = param_of(owner);
    if (!p) return RUX_ERR_NONE;
    p->enable = on != 0;
    const ParamSyms &s = psyms();
    if (p->enable) {
        // Switching on twice keeps the existing attribute and its settings.
        if (!param_valueof_attr(owner)) make_valueof(owner);
        if (!param_valueof_attr(owner)) return RUX_ERR_GENERIC;
        // The empty list asks name_set for a name only if the box lacks one. It comes before the
        // long name, because longname_set prefers the box's name when the two are linked.
        set_meta(owner, s.parameter_name, 0, nullptr);
        set_meta_sym(owner, s.parameter_longname, p->longname);
    } else {
        // The parameter stays in the table, but marked as bogus, so a later one with the same long
        // name can take over its place and settings.
        object_attr_setchar(p, s.parameter_bogus, 1);
        object_deleteattr(owner, s.valueof);
    }
    return RUX_ERR_NONE;
}

}  // namespace rux
