// Built on obex storage: sticky values, cloning, object references, the dump outlet and a few
// small class and argument tests.
#include <algorithm>
#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_method_object.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "obex.h"
#include "object_internal.h"
#include "system/scheduling/sched_level.h"

namespace rux {

namespace {

// Adds services that rest on obex storage or on message lookup. Sticky values are kept in a second
// hash table stored under the sticky name, and the generic clone copies an object's bytes but
// rebuilds its storage and attributes. An object_reference is a small holder whose "decorator"
// method answers the pointer it was made with. object_reference_initclass must run before such a
// holder can be made, because reference_new allocates from the class it sets. Posting a symbol is
// handed to the deferral calls instead of being done on the spot.
struct t_object_reference {
    t_object ob;
    t_object *referenced;
};

t_class *g_reference_class = nullptr;

// The pointer is stored without a retain, and the class has no free method, so a reference does
// not keep its object alive.
void *reference_new(t_object *referenced) {
    auto *x = static_cast<t_object_reference *>(object_alloc(g_reference_class));
    if (x) x->referenced = referenced;
    return x;
}

void *reference_decorator(t_object_reference *x) { return x->referenced; }

// Carries the target object through hashtab_funall to add_clone.
struct AddClone {
    t_object *to;
};

// Entries that hold no value, or whose object answers no clone, are skipped, so the copy can end
// up with fewer attributes than the source.
void *add_clone(t_hashtab_entry *e, AddClone *a) {
    if (!e->value) return nullptr;
    if (auto *copy = static_cast<t_object *>(object_method(e->value, gensym("object_clone")))) object_addattr(a->to, copy);
    return nullptr;
}

// The name is passed as an argument to "%s", so that a percent sign in it is printed and not read
// as a format.
void posted_error(void *x, t_symbol *s, short, t_atom *) { object_error(static_cast<t_object *>(x), "%s", s->name); }
void posted_message(void *x, t_symbol *s, short, t_atom *) { object_post(static_cast<t_object *>(x), "%s", s->name); }

// The text travels as a symbol, so no string buffer has to outlive this call. A null symbol is
// dropped here because the posting functions read its name unchecked.
void post_on_main(void *x, t_symbol *s, t_defer_fun fun) {
    if (!s) return;
    if (sched_atinterruptlevel())
        defer_low(x, fun, s, 0, nullptr);
    else
        defer(x, fun, s, 0, nullptr);
}

}  // namespace

void object_reference_initclass() {
    if (g_reference_class) return;
    t_class *c = class_new("object_reference", reinterpret_cast<t_method>(reference_new), nullptr,
                           sizeof(t_object_reference), nullptr, A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(reference_decorator), "decorator", A_CANT, 0);
    // The generic clone copies the `referenced` pointer with the other bytes, so a cloned
    // reference points at the same object.
    class_addmethod(c, reinterpret_cast<t_method>(object_clone_generic), "object_clone", A_CANT, 0);
    g_reference_class = c;
    class_register(gensym("nobox"), c);
}

}  // namespace rux

using namespace rux;

extern "C" {

// Does nothing when no "dumpout" outlet is stored, and still reports success. `argc` is narrowed
// to a short, so it must not exceed 32767.
RUX_API t_rux_err object_obex_dumpout(void *x, t_symbol *s, long argc, t_atom *argv) {
    t_object *out = nullptr;
    object_obex_lookup(x, gensym("dumpout"), &out);
    if (out) outlet_anything(reinterpret_cast<t_outlet *>(out), s, static_cast<short>(argc), argv);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err object_sticky(t_object *x, t_symbol *stickyname, t_symbol *s, t_object *o) {
    if (!x || !stickyname || !s || !o) return RUX_ERR_INVALID_PTR;
    t_object *table = nullptr;
    object_obex_lookup(x, stickyname, &table);
    // The pointer is tested and not the lookup's error code, as a slot key succeeds with a null
    // value. The table is made on first use and freed again if it cannot be stored.
    if (!table) {
        table = reinterpret_cast<t_object *>(hashtab_new(0));
        if (!table || object_obex_store(x, stickyname, table) != RUX_ERR_NONE) {
            if (table) freeobject(table);
            return RUX_ERR_GENERIC;
        }
    }
    hashtab_store(reinterpret_cast<t_hashtab *>(table), s, o);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err object_sticky_clear(t_object *x, t_symbol *stickyname, t_symbol *s) {
    t_hashtab *obex = object_obex_get(x);
    if (!obex || !stickyname) return RUX_ERR_GENERIC;
    // A null `s` or the symbol "all" drops the whole sticky table, so an entry named "all" cannot
    // be deleted on its own.
    if (!s || s == gensym("all")) return hashtab_delete(obex, stickyname);
    t_object *table = nullptr;
    object_obex_lookup(x, stickyname, &table);
    if (!table) return RUX_ERR_GENERIC;
    return hashtab_delete(reinterpret_cast<t_hashtab *>(table), s);
}

RUX_API t_object *object_clone(t_object *x) { return static_cast<t_object *>(object_method(x, gensym("object_clone"))); }

RUX_API long class_clonable(t_class *c) {
    if (!c || !c->messlist) return 0;
    t_messlist *m = class_findmethod(c, gensym("object_clone"));
    // A method entry that holds the nothing_method() function does not make a class clonable.
    return m && m->fun != nothing_method() ? 1 : 0;
}

RUX_API long object_clonable(t_object *x) { return x ? class_clonable(object_class(x)) : 0; }

// Copies every byte of the object. The copy gets obex storage of its own (never the source's,
// which both would otherwise free), holding clones of the source's instance attributes.
RUX_API t_object *object_clone_generic(t_object *x) {
    t_class *c = object_class(x);
    if (!c) return nullptr;
    auto *copy = static_cast<t_object *>(object_alloc(c));
    if (!copy) return nullptr;
    // Saved now because the memcpy below overwrites the copy's obex word with the source's
    // pointer.
    t_hashtab *own_storage = object_obex_get(copy);
    std::memcpy(copy, x, static_cast<size_t>(c->size));
    // The copied inlet and outlet pointers belong to the source. For a class without an obex
    // offset, dropping the inlets also drops the path to the source's storage.
    if (!c->tiny) {
        copy->inlets = nullptr;
        copy->outlets = nullptr;
    }
    if (c->obexoffset > 0) object_obex_set(copy, own_storage);
    t_object *attrs = nullptr;
    object_obex_lookup(x, gensym("attributes"), &attrs);
    if (attrs && hashtab_getsize(reinterpret_cast<t_hashtab *>(attrs)) > 0) {
        // The copy may have no storage at this point, since a class that keeps it in the inlets
        // just had them cleared.
        object_obex_enforce(copy);
        AddClone a{copy};
        hashtab_funall(reinterpret_cast<t_hashtab *>(attrs), reinterpret_cast<t_method>(add_clone), &a);
    }
    return copy;
}

// The result is the pointer held in the atom, not a copy, so ownership does not change.
RUX_API t_object *object_dictionaryarg(long ac, t_atom *av) {
    if (ac <= 0 || !av || av[0].a_type != A_OBJ) return nullptr;
    return object_classname(av[0].a_w.w_obj) == gensym("dictionary") ? av[0].a_w.w_obj : nullptr;
}

RUX_API t_rux_err attr_typedfun_set(void *x, t_object *attr, long ac, t_atom *av) {
    if (!attr) return RUX_ERR_INVALID_PTR;
    t_object *mo = object_attr_getobj(attr, gensym("typedfun"));
    t_messlist *entry = mo ? method_object_getmesslist(mo) : nullptr;
    // A missing method is only posted as an error. The return value is still RUX_ERR_NONE, so
    // callers cannot tell from it.
    if (!entry) {
        error("attr_typedfun_set: no method object");
        return RUX_ERR_NONE;
    }
    object_method_typedfun(x, entry, entry->sym, ac, av, nullptr);
    return RUX_ERR_NONE;
}

RUX_API void error_sym(void *x, t_symbol *s) { post_on_main(x, s, posted_error); }

RUX_API void post_sym(void *x, t_symbol *s) { post_on_main(x, s, posted_message); }

RUX_API long class_is_box(t_class *c) { return c && (c->flags & CLASS_FLAG_BOX) ? 1 : 0; }

RUX_API long class_is_ui(t_class *c) { return c && (c->flags & CLASS_FLAG_UIOBJECT) ? 1 : 0; }

// Sorts the pointers in place, and entries must not be null. Order is by byte value, so "Zoo"
// comes before "apple" (90 against 97).
RUX_API t_rux_err symbolarray_sort(long ac, t_symbol **av) {
    if (ac <= 0 || !av) return RUX_ERR_NONE;
    std::stable_sort(av, av + ac, [](t_symbol *a, t_symbol *b) {
        return std::strcmp(a->name, b->name) < 0;  // strcmp compares as unsigned characters
    });
    return RUX_ERR_NONE;
}

}  // extern "C"
