// Parameter-enabled classes: the "parameter_enable" attribute and the messages they receive, the
// wrapping of their value methods so that hooks run around them in parameter mode, and the
// installation of an instance's parameter object.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_method_object.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_parameter.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "objects/parameter/param_internal.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

struct MethodSyms {
    t_symbol *methods, *real_method, *pre_method, *post_method, *anything, *integer, *flt, *bang;
};

const MethodSyms &msyms() {
    // The symbols are made on the first call and kept for all later ones.
    static const MethodSyms s{gensym("methods"), gensym("real_method"), gensym("pre_method"), gensym("post_method"),
                              gensym("anything"), gensym("int"), gensym("float"), gensym("bang")};
    return s;
}

// The functions filed for one wrapped selector; the hooks only while parameter mode is on.
struct Hooks {
    // Stays null when no method object is filed, and the wrappers then call nothing.
    t_method real = nullptr;
    t_method pre = nullptr;
    t_method post = nullptr;
    bool on = false;
};

// Finds what class_parameter_addmethod filed for the selector in the class's "methods" table, or
// null when the class has no such table or entry.
t_object *method_object_for(t_object *x, t_symbol *selector) {
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(object_class(x), msyms().methods));
    t_object *mo = nullptr;
    if (table) hashtab_lookup(table, selector, &mo);
    return mo;
}

// Runs on each wrapped message, so switching "parameter_enable" takes effect from the next message
// on.
Hooks hooks_of(t_object *x, t_symbol *selector) {
    Hooks h;
    h.on = object_attr_getlong(x, psyms().parameter_enable) != 0;
    t_object *mo = method_object_for(x, selector);
    // A wrapped "anything" is filed under its own name, not under the selector that reached it.
    if (!mo) mo = method_object_for(x, msyms().anything);
    if (!mo) return h;
    // The real method is fetched in either mode; parameter mode only decides whether the hooks
    // come with it.
    h.real = reinterpret_cast<t_method>(object_attr_getobj(mo, msyms().real_method));
    if (h.on) {
        h.pre = reinterpret_cast<t_method>(object_attr_getobj(mo, msyms().pre_method));
        h.post = reinterpret_cast<t_method>(object_attr_getobj(mo, msyms().post_method));
    }
    return h;
}

// A bang carries no value to adjust or store, so the real method runs alone in both modes.
void *wrap_bang(t_object *x) {
    Hooks h = hooks_of(x, msyms().bang);
    if (h.real) reinterpret_cast<void *(*)(t_object *)>(h.real)(x);
    return nullptr;
}

void *wrap_int(t_object *x, long v) {
    Hooks h = hooks_of(x, msyms().integer);
    // The hook gets the address of v and may change it before anyone else sees it: if it turns 130
    // into 127, the real method receives 127 and 127 is what goes into "valueof".
    if (h.pre) reinterpret_cast<void *(*)(t_object *, long *)>(h.pre)(x, &v);
    if (h.real) reinterpret_cast<void *(*)(t_object *, long)>(h.real)(x, v);
    if (!h.on) return nullptr;
    // A post hook replaces the default step, so a class that supplies one has to store the value
    // itself if "valueof" is to follow.
    if (h.post) {
        reinterpret_cast<void *(*)(t_object *, long *)>(h.post)(x, &v);
    } else {
        t_atom a;
        atom_setlong(&a, static_cast<t_atom_long>(v));
        object_attr_setvalueof(x, psyms().valueof, 1, &a);
        v = static_cast<long>(object_attr_getlong(x, psyms().valueof));
    }
    return nullptr;
}

// Works as wrap_int does, with the value carried as a double throughout.
void *wrap_float(t_object *x, double v) {
    Hooks h = hooks_of(x, msyms().flt);
    if (h.pre) reinterpret_cast<void *(*)(t_object *, double *)>(h.pre)(x, &v);
    if (h.real) reinterpret_cast<void *(*)(t_object *, double)>(h.real)(x, v);
    if (!h.on) return nullptr;
    if (h.post) {
        reinterpret_cast<void *(*)(t_object *, double *)>(h.post)(x, &v);
    } else {
        t_atom a;
        atom_setfloat(&a, v);
        object_attr_setvalueof(x, psyms().valueof, 1, &a);
        v = object_attr_getfloat(x, psyms().valueof);
    }
    return nullptr;
}

using t_words = void *(*)(t_object *, intptr_t, intptr_t);
using t_words_hook = void *(*)(t_object *, intptr_t *, intptr_t *);

// Passes two pointer-sized words through without knowing what they mean. The pre hook may replace
// either one. Unlike wrap_int, it stores nothing in "valueof" when there is no post hook.
void *call_words(t_object *x, t_symbol *selector, intptr_t a, intptr_t b) {
    Hooks h = hooks_of(x, selector);
    if (h.pre) reinterpret_cast<t_words_hook>(h.pre)(x, &a, &b);
    if (h.real) reinterpret_cast<t_words>(h.real)(x, a, b);
    if (h.on && h.post) reinterpret_cast<t_words_hook>(h.post)(x, &a, &b);
    return nullptr;
}

void *wrap_getvalueof(t_object *x, intptr_t a, intptr_t b) { return call_words(x, psyms().getvalueof, a, b); }
void *wrap_setvalueof(t_object *x, intptr_t a, intptr_t b) { return call_words(x, psyms().setvalueof, a, b); }

void *wrap_other(t_object *x, t_symbol *s, intptr_t a, intptr_t b) {
    using t_real = void *(*)(t_object *, t_symbol *, intptr_t, intptr_t);
    using t_hook = void *(*)(t_object *, t_symbol *, intptr_t *, intptr_t *);
    // For a wrapped "anything", s is the selector that arrived: "foo" has no entry of its own, so
    // hooks_of falls back to the one for "anything", while the real method is still given "foo".
    Hooks h = hooks_of(x, s);
    if (h.pre) reinterpret_cast<t_hook>(h.pre)(x, s, &a, &b);
    if (h.real) reinterpret_cast<t_real>(h.real)(x, s, a, b);
    if (h.on && h.post) reinterpret_cast<t_hook>(h.post)(x, s, &a, &b);
    return nullptr;
}

// Names are matched exactly, and whatever is not listed gets wrap_other, so such a method must
// take the selector followed by two pointer-sized words.
t_method builtin_wrapper(const char *name) {
    if (!std::strcmp(name, "bang")) return param_fn(wrap_bang);
    if (!std::strcmp(name, "int")) return param_fn(wrap_int);
    if (!std::strcmp(name, "float")) return param_fn(wrap_float);
    if (!std::strcmp(name, "getvalueof")) return param_fn(wrap_getvalueof);
    if (!std::strcmp(name, "setvalueof")) return param_fn(wrap_setvalueof);
    return param_fn(wrap_other);
}

// Stores a function pointer as an object-valued attribute, the form in which hooks_of reads it
// back. A null function adds no attribute.
void add_function_attr(t_object *mo, const char *name, t_method f) {
    if (!f) return;
    t_atom a;
    atom_setobj(&a, reinterpret_cast<void *>(f));
    t_object *attr = attribute_new_atoms(name, gensym("object"), 0, 1, &a);
    // An attribute that could not be added has no owner, so it is freed here.
    if (attr && object_addattr(mo, attr) != RUX_ERR_NONE) object_free(attr);
}

t_rux_err enable_get(t_object *x, t_object *, long *ac, t_atom **av) {
    t_param_object *p = param_of(x);
    // An object without a parameter object reports 0, the same as mode off.
    return attr_give_long(ac, av, p ? p->enable : 0);
}

t_rux_err enable_set(t_object *x, t_object *, long ac, t_atom *av) {
    // A message without arguments counts as 0 and switches parameter mode off.
    return param_mode_switch(x, ac > 0 && av ? static_cast<long>(atom_getlong(av)) : 0);
}

void *param_anything(t_object *x, t_symbol *s, long ac, t_atom *av) {
    const ParamSyms &ps = psyms();
    if (!s || !param_valueof_attr(x)) return nullptr;
    // The length test keeps a bare "get" out of this branch; it is treated as a name to set.
    // "getparameter_order" asks for "parameter_order" and posts its name and value.
    if (std::strlen(s->name) > 3 && !std::strncmp(s->name, "get", 3)) {
        t_symbol *name = gensym(s->name + 3);
        long n = 0;
        t_atom *list = nullptr;
        object_attr_attr_getvalueof(x, ps.valueof, name, &n, &list);
        long size = 0;
        char *text = nullptr;
        atom_gettext(n, list, &size, &text, 0);
        object_post(x, "%s: %s", name->name, text ? text : "");
        // Both the text and the atom list were filled in for this call and are released here.
        sysmem_freeptr(text);
        sysmem_freeptr(list);
    } else {
        object_attr_attr_setvalueof(x, ps.valueof, s, ac, av);
    }
    return nullptr;
}

void *param_getnames(t_object *x) {
    t_param_object *p = param_of(x);
    // The table name is empty until the parameter is registered, and then there is nothing to
    // list.
    if (!p || !p->tablename || !p->tablename->name[0]) return nullptr;
    t_hashtab *table = param_table_find(p->tablename);
    long n = 0;
    t_symbol **keys = nullptr;
    if (!table || hashtab_getkeys(table, &n, &keys) != RUX_ERR_NONE) return nullptr;
    // The number posted is the place in the key list, not the parameter's order.
    for (long i = 0; i < n; ++i) object_post(x, "name %ld: %s", i, keys[i]->name);
    sysmem_freeptr(keys);
    return nullptr;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void class_parameter_init(t_class *c) {
    if (!c) return;
    class_addmethod(c, param_fn(param_getnames), "getnames", 0);
    // Both accessors work on the parameter object rather than on a field of the instance, so the
    // offset is just 0.
    class_addattr(c, attr_offset_new("parameter_enable", gensym("char"), 0, param_fn(enable_get), param_fn(enable_set), 0));
    attr_meta(c, "parameter_enable", "category", "Parameter");
    attr_meta(c, "parameter_enable", "style", "onoff");
    attr_meta(c, "parameter_enable", "label", "Parameter Mode Enable");
    attr_meta_parse(c, "parameter_enable", "order", "symbol", "1");
    attr_meta_parse(c, "parameter_enable", "default", "char", "0");
    attr_meta_long(c, "parameter_enable", "save", 1);
    class_addmethod(c, param_fn(param_anything), "anything", A_GIMME, 0);
}

// The optional arguments come in a fixed sequence: the wrapper, the pre hook and the post hook,
// each only if its flag is set, then the type codes ended by 0. With the pre and post flags, a
// caller passes pre, post, codes, 0. A flag that does not match the arguments shifts all that
// follow.
RUX_API t_rux_err class_parameter_addmethod(t_class *c, t_method m, const char *name, long flags, ...) {
    if (!c) return RUX_ERR_INVALID_PTR;
    if (!name) return RUX_ERR_GENERIC;
    va_list ap;
    va_start(ap, flags);
    t_method installed = m, real = nullptr, pre = nullptr, post = nullptr;
    const bool plain = (flags & PARAM_METHOD_PLAIN) != 0;
    // With the plain flag the other flags are ignored and the type codes follow at once; m is
    // installed directly and no hooks are filed.
    if (!plain) {
        real = m;
        installed = (flags & PARAM_METHOD_WRAPPER) ? va_arg(ap, t_method) : builtin_wrapper(name);
        if (flags & PARAM_METHOD_PRE) pre = va_arg(ap, t_method);
        if (flags & PARAM_METHOD_POST) post = va_arg(ap, t_method);
    }
    // A method entry holds seven codes and its end: more are not read.
    t_messlist entry{};
    entry.sym = gensym(name);
    entry.fun = installed;
    for (int i = 0; i < 7; ++i) {
        // Codes are read as int because smaller integer types are promoted when passed through
        // "...".
        int code = va_arg(ap, int);
        if (!code) break;
        entry.types[i] = static_cast<char>(code);
    }
    va_end(ap);
    const char *t = entry.types;
    // The entry started zeroed, so codes that were not given are 0 and end the list early.
    class_addmethod(c, installed, name, t[0], t[1], t[2], t[3], t[4], t[5], t[6], 0);
    if (plain) return RUX_ERR_NONE;
    t_object *mo = method_object_new_messlist(&entry);
    if (!mo) return RUX_ERR_NONE;
    // Filed under the selector in the table that method_object_for searches when the message
    // arrives.
    class_sticky(c, msyms().methods, entry.sym, mo);
    add_function_attr(mo, "real_method", real);
    add_function_attr(mo, "pre_method", pre);
    add_function_attr(mo, "post_method", post);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err object_parameter_install(t_object *x) {
    if (!x) return RUX_ERR_GENERIC;
    // The parameter object is stored in the owner's obex below, so an owner without one is turned
    // down before anything is created.
    if (!object_obex_enforce(x)) {
        object_error(x, "%s: missing obex! cannot install parameter", object_classname(x)->name);
        return RUX_ERR_GENERIC;
    }
    auto *p = static_cast<t_object *>(object_new(psyms().nobox, gensym("param_object"), x));
    if (!p) {
        object_error(x, "%s: could not create parameter object", object_classname(x)->name);
        return RUX_ERR_GENERIC;
    }
    // Attached so that the parameter object is notified about its owner, including when the owner
    // is freed.
    object_attach_byptr_register(p, x, psyms().box);
    object_obex_storeflags(x, psyms().parameter, p, ITEM_FLAG_DATA);
    return RUX_ERR_NONE;
}

}  // extern "C"
