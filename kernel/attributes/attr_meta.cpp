// Attributes of attributes (metadata such as "label", "style", "disabled"), local copies of class
// attributes, and disabling and freezing attributes.
#include <cstdarg>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "attr.h"
#include "attr_meta.h"
#include "attr_meta_pending.h"
#include "kernel/messages/typedcall_internal.h"

namespace rux {

namespace {

// Attaches attributes to other attributes, either on a class, where the class's own attribute is
// extended, or on a single object, which first gets a local copy so that the class stays
// unchanged. The variants taking atoms, text or a format all reduce their input to a new attribute
// and then share a few adding helpers. Class metadata may be kept as a pending record instead of a
// real attribute. Freezing and disabling build on this by storing their state as metadata and then
// notifying the object.
t_symbol *sym(const char *name) { return gensym(name ? name : ""); }

// The attribute of that name in the object's own table, or null.
t_object *local_attr(void *x, t_symbol *name) {
    static t_symbol *const attributes = gensym("attributes");
    t_object *table = nullptr;
    // The result code is not needed, because table stays null when the object has no attribute
    // table and null is then returned.
    object_obex_lookup(x, attributes, &table);
    t_object *attr = nullptr;
    if (table) hashtab_lookup(reinterpret_cast<t_hashtab *>(table), name, &attr);
    return attr;
}

// Adds a new metadata attribute, freeing it when it could not be added.
t_rux_err add_or_free(t_rux_err (*add)(void *, t_symbol *, t_object *), void *owner, const char *attrname,
                      t_object *meta) {
    // Null means that making the attribute failed, so callers can pass a constructor's result
    // straight in.
    if (!meta) return RUX_ERR_GENERIC;
    t_rux_err r = add(owner, sym(attrname), meta);
    // The owner holds the attribute only after a successful add; until then it is this function's
    // to free.
    if (r != RUX_ERR_NONE) freeobject(meta);
    return r;
}

// Gives class_attr_addattr the untyped owner parameter that add_or_free's function pointer
// requires.
t_rux_err class_add(void *c, t_symbol *name, t_object *meta) {
    return class_attr_addattr(static_cast<t_class *>(c), name, meta);
}

// A class attribute's own attribute with its value: kept as a record while the attribute has
// no storage yet (see attr_meta_pending.h), otherwise made and added at once.
t_rux_err class_add_value(t_class *c, const char *attrname, const char *attrname2, t_symbol *type, long flags,
                          long ac, t_atom *av) {
    static t_symbol *const empty = gensym("");
    static t_symbol *const atom = gensym("atom");
    // A record needs a definite type, so a missing one becomes "atom". The direct path below
    // passes the type on as it was given.
    t_symbol *valuetype = type && type != empty ? type : atom;
    if (t_object *owner = c ? class_attr_get(c, sym(attrname)) : nullptr)
        if (attr_meta_defer(owner, sym(attrname2), valuetype, flags, ac, av)) return RUX_ERR_NONE;
    // Reached when the class has no such attribute or the record was not taken. In the first case
    // the add fails and the new attribute is freed again.
    return add_or_free(class_add, c, attrname, attribute_new_atoms(attrname2, type, flags, ac, av));
}

// Goes through object_attr_addattr, so everything added this way lands on the object's local copy.
t_rux_err object_add(void *x, t_symbol *name, t_object *meta) { return object_attr_addattr(x, name, meta); }

t_rux_err class_add_plain(t_class *c, t_object *attr) {
    if (!attr) return RUX_ERR_GENERIC;
    return class_addattr(c, attr);
}

t_rux_err object_add_plain(void *x, t_object *attr) {
    if (!attr) return RUX_ERR_GENERIC;
    return object_addattr(x, attr);
}

}  // namespace

// Answers 0 when the attribute doesn't exist, so a missing attribute can't be told from a value of
// 0.
t_atom_long object_attr_attr_getlong(void *x, t_symbol *attrname, t_symbol *attrname2) {
    t_object *attr = object_attr_get(x, attrname);
    return attr ? object_attr_getlong(attr, attrname2) : 0;
}

// Stores a snapshot of the current value next to a flag. If the value is 5 when frozen and later
// becomes 7, object_attr_getfrozenvalue still gives 5; after a call with state 0 it gives 7.
t_rux_err object_attr_freeze(void *x, t_symbol *attrname, long state) {
    t_object *attr = object_attr_get(x, attrname);
    if (!attr) return RUX_ERR_GENERIC;
    static t_symbol *const frozen = gensym("frozen");
    static t_symbol *const freezevalue = gensym("freezevalue");
    Built value;
    // The value is read before any metadata changes, and both branches below use this one reading.
    object_attr_getvalueof(x, attrname, &value.ac, &value.av);
    if (object_attr_get(attr, frozen)) {
        object_attr_setlong(attr, frozen, static_cast<t_atom_long>(state));
        // Freezing again replaces the snapshot with the current value. Unfreezing leaves the old
        // snapshot in place, but it is no longer consulted because the flag is 0.
        if (state) object_attr_setvalueof(attr, freezevalue, value.ac, value.av);
    } else {
        // Unfreezing an attribute that was never frozen is an error, and no metadata is made for
        // it.
        if (!state) return RUX_ERR_GENERIC;
        t_atom s;
        atom_setlong(&s, static_cast<t_atom_long>(state));
        // The snapshot is added before the flag, so the flag is not set while there is no value to
        // go with it. This first add also makes the local copy, which the second one reuses.
        add_or_free(object_add, x, attrname->name,
                    attribute_new_atoms("freezevalue", gensym("atom"), 0, value.ac, value.av));
        add_or_free(object_add, x, attrname->name, attribute_new_atoms("frozen", gensym("char"), 0, 1, &s));
    }
    object_notify(x, gensym("attr_freeze"), attr);
    return RUX_ERR_NONE;
}

// Gives the snapshot while the attribute is frozen and the current value otherwise. With
// frozenonly set, an attribute that is not frozen is an error, which lets callers pick out only
// the frozen ones.
t_rux_err object_attr_getfrozenvalue(void *x, t_symbol *attrname, long frozenonly, long *ac, t_atom **av) {
    t_object *attr = object_attr_get(x, attrname);
    if (!attr) return RUX_ERR_GENERIC;
    if (object_attr_getlong(attr, gensym("frozen"))) return object_attr_getvalueof(attr, gensym("freezevalue"), ac, av);
    if (frozenonly) return RUX_ERR_GENERIC;
    return object_attr_getvalueof(x, attrname, ac, av);
}

}  // namespace rux

using namespace rux;

extern "C" {

// Two lookups in a row: first the attribute on the object, then attrname2 on that attribute. Null
// means that either one was missing.
RUX_API t_object *object_attr_attr_get(void *x, t_symbol *attrname, t_symbol *attrname2) {
    t_object *attr = object_attr_get(x, attrname);
    return attr ? object_attr_get(attr, attrname2) : nullptr;
}

RUX_API t_rux_err object_attr_attr_setvalueof(void *x, t_symbol *attrname, t_symbol *attrname2, long ac,
                                              t_atom *av) {
    return object_attr_setvalueof(object_attr_get(x, attrname), attrname2, ac, av);
}

RUX_API t_rux_err object_attr_attr_getvalueof(void *x, t_symbol *attrname, t_symbol *attrname2, long *ac,
                                              t_atom **av) {
    return object_attr_getvalueof(object_attr_get(x, attrname), attrname2, ac, av);
}

RUX_API t_object *class_attr_attr_get(t_class *c, t_symbol *attrname, t_symbol *attrname2) {
    t_object *attr = class_attr_get(c, attrname);
    return attr ? object_attr_get(attr, attrname2) : nullptr;
}

// Works on the class's attribute itself, so the change reaches objects that have no local copy of
// it.
RUX_API t_rux_err class_attr_attr_setvalueof(t_class *c, t_symbol *attrname, t_symbol *attrname2, long ac,
                                             t_atom *av) {
    return object_attr_setvalueof(class_attr_get(c, attrname), attrname2, ac, av);
}

RUX_API t_rux_err class_attr_attr_getvalueof(t_class *c, t_symbol *attrname, t_symbol *attrname2, long *ac,
                                             t_atom **av) {
    return object_attr_getvalueof(class_attr_get(c, attrname), attrname2, ac, av);
}

// Extends the shared class attribute without making a copy. On failure the new attribute is not
// freed here; add_or_free does that for its callers.
RUX_API t_rux_err class_attr_addattr(t_class *c, t_symbol *attrname, t_object *attr) {
    t_object *owner = class_attr_get(c, attrname);
    if (!owner) return RUX_ERR_GENERIC;
    return object_addattr(owner, attr);
}

RUX_API t_rux_err object_attr_addattr(void *x, t_symbol *attrname, t_object *attr) {
    // The local copy must exist before anything is added, or the metadata would have to go on the
    // attribute shared through the class.
    if (object_attr_enforcelocal(x, attrname) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    // Looked up again because object_attr_enforcelocal returns only a code, not the copy it made
    // or found.
    t_object *owner = local_attr(x, attrname);
    if (!owner) return RUX_ERR_GENERIC;
    return object_addattr(owner, attr);
}

RUX_API t_rux_err class_attr_addattr_atoms(t_class *c, const char *attrname, const char *attrname2,
                                           t_symbol *type, long flags, long ac, t_atom *av) {
    return class_add_value(c, attrname, attrname2, type, flags, ac, av);
}

// Turns the text into atoms here rather than using attribute_new_parse, because a pending record
// takes atoms. The object version has no such step and lets the constructor parse.
RUX_API t_rux_err class_attr_addattr_parse(t_class *c, const char *attrname, const char *attrname2,
                                           t_symbol *type, long flags, const char *text) {
    Built b;
    atom_setparse(&b.ac, &b.av, text);
    return class_add_value(c, attrname, attrname2, type, flags, b.ac, b.av);
}

RUX_API t_rux_err class_attr_addattr_format(t_class *c, const char *attrname, const char *attrname2,
                                            t_symbol *type, long flags, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    // The argument list is finished with before the add, which works from the atoms in b alone.
    va_end(ap);
    return class_add_value(c, attrname, attrname2, type, flags, b.ac, b.av);
}

// Unlike the class version, this makes the attribute at once and never leaves a pending record.
RUX_API t_rux_err object_attr_addattr_atoms(void *x, const char *attrname, const char *attrname2, t_symbol *type,
                                            long flags, long ac, t_atom *av) {
    return add_or_free(object_add, x, attrname, attribute_new_atoms(attrname2, type, flags, ac, av));
}

RUX_API t_rux_err object_attr_addattr_parse(void *x, const char *attrname, const char *attrname2, t_symbol *type,
                                            long flags, const char *text) {
    return add_or_free(object_add, x, attrname, attribute_new_parse(attrname2, type, flags, text));
}

RUX_API t_rux_err object_attr_addattr_format(void *x, const char *attrname, const char *attrname2,
                                             t_symbol *type, long flags, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return add_or_free(object_add, x, attrname, attribute_new_atoms(attrname2, type, flags, b.ac, b.av));
}

// Adds an attribute to the class itself, not metadata to one of its attributes, so there is only
// one name and no owner lookup. The parse and format versions end in the same helper.
RUX_API t_rux_err class_addattr_atoms(t_class *c, const char *name, t_symbol *type, long flags, long ac,
                                      t_atom *av) {
    return class_add_plain(c, attribute_new_atoms(name, type, flags, ac, av));
}

RUX_API t_rux_err class_addattr_parse(t_class *c, const char *name, t_symbol *type, long flags, const char *text) {
    return class_add_plain(c, attribute_new_parse(name, type, flags, text));
}

RUX_API t_rux_err class_addattr_format(t_class *c, const char *name, t_symbol *type, long flags, const char *fmt,
                                       ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return class_add_plain(c, attribute_new_atoms(name, type, flags, b.ac, b.av));
}

// Adds the attribute to this one object. No local copy is needed first, since nothing belonging to
// the class is changed.
RUX_API t_rux_err object_addattr_atoms(void *x, const char *name, t_symbol *type, long flags, long ac,
                                       t_atom *av) {
    return object_add_plain(x, attribute_new_atoms(name, type, flags, ac, av));
}

RUX_API t_rux_err object_addattr_parse(void *x, const char *name, t_symbol *type, long flags, const char *text) {
    return object_add_plain(x, attribute_new_parse(name, type, flags, text));
}

RUX_API t_rux_err object_addattr_format(void *x, const char *name, t_symbol *type, long flags, const char *fmt,
                                        ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return object_add_plain(x, attribute_new_atoms(name, type, flags, b.ac, b.av));
}

// Makes sure the object has its own copy of an attribute, so that later metadata changes don't
// touch the class. It can be called repeatedly: once a copy exists, further calls succeed without
// making another.
RUX_API t_rux_err object_attr_enforcelocal(void *x, t_symbol *attrname) {
    if (x && attrname && local_attr(x, attrname)) return RUX_ERR_NONE;
    t_object *attr = x && attrname ? object_attr_get(x, attrname) : nullptr;
    // Stays null when an argument is null, the attribute is unknown or cloning fails; all three
    // end in the message below.
    auto *copy = attr ? static_cast<t_object *>(object_method(attr, attr_syms().object_clone)) : nullptr;
    if (copy) {
        t_rux_err r = object_addattr(x, copy);
        // A copy the object refused is freed and the add's own error code is returned, without
        // posting a message.
        if (r != RUX_ERR_NONE) freeobject(copy);
        return r;
    }
    t_symbol *classname = x ? object_classname(x) : nullptr;
    error("object_attr_enforcelocal: could not enforce %s in %s", attrname ? attrname->name : "",
          classname ? classname->name : "");
    return RUX_ERR_GENERIC;
}

// Sets the "disabled" metadata, adding it on first use. Unlike freezing, a way of 0 on an
// attribute without the flag is not an error: the flag is added with the value 0.
RUX_API t_rux_err object_attr_setdisabled(void *x, t_symbol *attrname, long way) {
    t_object *attr = object_attr_get(x, attrname);
    if (!attr) return RUX_ERR_GENERIC;
    static t_symbol *const disabled = gensym("disabled");
    // An existing flag is changed where the lookup found it; only the other branch goes through
    // object_add and so makes a local copy.
    if (object_attr_get(attr, disabled)) {
        object_attr_setlong(attr, disabled, static_cast<t_atom_long>(way));
    } else {
        t_atom a;
        atom_setlong(&a, static_cast<t_atom_long>(way));
        add_or_free(object_add, x, attrname->name, attribute_new_atoms("disabled", gensym("char"), 0, 1, &a));
    }
    // Sent on both paths, even if the flag already had this value, so receivers must cope with
    // repeats.
    object_notify(x, gensym("attr_setdisabled"), attr);
    return RUX_ERR_NONE;
}

}  // extern "C"
