// Revealing, showing and inspecting the objects of a patcher.
#include "rux_reveal.h"

#include <algorithm>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_patcher.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/object_internal.h"

namespace {

// Each place that uses this macro gets its own lambda and so its own static: gensym runs the first
// time that place is reached, and later passes reuse the symbol.
#define RV_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

// Upper limit on the objects handed to one "tinge" message; with 300 objects, the first 256 are
// sent.
constexpr long kMostTinged = 256;

// A null object and a failed lookup both give null, so callers need one test.
t_object *lookup(t_object *x, t_symbol *key) {
    t_object *found = nullptr;
    if (x && object_obex_lookup(x, key, &found) == RUX_ERR_NONE) return found;
    return nullptr;
}

// The patcher of the object, else of the object its box header points at.
t_object *patcher_of(t_object *x) {
    if (t_object *p = lookup(x, RV_SYM("#P"))) return p;
    // The cast to t_jbox below is valid for box objects alone, so other namespaces stop here.
    if (object_namespace(x) != RV_SYM("box")) return nullptr;
    t_object *inner = reinterpret_cast<t_jbox *>(x)->object;
    return inner && inner != x ? lookup(inner, RV_SYM("#P")) : nullptr;
}

// The patcher's own answer; null means it has no view yet.
t_object *firstview(t_object *patcher) { return object_attr_getobj(patcher, RV_SYM("firstview")); }

// Lets callers test for a method before sending its message; a null object understands nothing.
bool understands(t_object *x, t_symbol *s) { return x && zgetfn(x, s) != nullptr; }

// A view of a patcher that lives inside a bpatcher box: one in a window of its own, else one the
// patcher's associate opens, else a new one.
t_object *view_outside_bpatcher(t_object *patcher) {
    // With two or more views, the first one not held by a "bpatcher_holder" is taken. With none or
    // one, the associate is asked to open the patcher. If neither yields a view, a new patcherview
    // is made.
    const long views = object_attr_getlong(patcher, RV_SYM("numviews"));
    if (views >= 2) {
        for (long i = 0; i < views; ++i) {
            auto *view = static_cast<t_object *>(object_method(patcher, RV_SYM("getnthview"), reinterpret_cast<void *>(i)));
            if (!view) continue;
            t_object *holder = nullptr;
            // A view that cannot name its holder leaves this null and counts as a window of its
            // own.
            if (understands(view, RV_SYM("getholder"))) object_method(view, RV_SYM("getholder"), &holder);
            if (!holder || object_classname(holder) != RV_SYM("bpatcher_holder")) return view;
        }
    } else {
        t_object *assoc = nullptr;
        object_method(patcher, RV_SYM("getassoc"), &assoc);
        if (understands(assoc, RV_SYM("openassoc")))
            if (auto *view = static_cast<t_object *>(object_method(assoc, RV_SYM("openassoc"), patcher))) return view;
    }
    t_atom a;
    atom_setobj(&a, patcher);
    return static_cast<t_object *>(object_new_typed(RV_SYM("nobox"), RV_SYM("patcherview"), 1, &a));
}

}  // namespace

extern "C" {

// Both the object and its patcher are checked with the registry before they are read. Without
// bringtofront the view is returned as found, though for a patcher inside a bpatcher finding it
// may already open or make one.
RUX_API t_object *object_reveal(t_object *x, long bringtofront) {
    if (!x || !rux::object_isalive_valid(x)) return nullptr;
    t_object *patcher = patcher_of(x);
    if (!patcher || !rux::object_isalive_valid(patcher)) return nullptr;
    t_object *view = object_box_isclass(patcher, RV_SYM("bpatcher")) ? view_outside_bpatcher(patcher) : firstview(patcher);
    if (!bringtofront) return view;
    t_object *assoc = nullptr;
    object_method(patcher, RV_SYM("getassoc"), &assoc);
    if (understands(assoc, RV_SYM("openassoc"))) {
        // An associate that opens the patcher decides which view is returned. If it gives none,
        // the patcher is shown by "vis" and its first view is read again, since it may not have
        // existed before.
        if (auto *opened = static_cast<t_object *>(object_method(assoc, RV_SYM("openassoc"), patcher))) return opened;
        object_method(patcher, RV_SYM("vis"));
        return firstview(patcher);
    }
    if (view) {
        object_method(view, RV_SYM("vis"));
        return view;
    }
    object_method(patcher, RV_SYM("vis"));
    return firstview(patcher);
}

RUX_API void patcherview_tingeobjects(long count, t_object **objects, t_object *view) {
    if (!view || !objects || count <= 0) return;
    // The vector and the count sent with it both use this limited number, so they agree.
    const long n = std::min(count, kMostTinged);
    std::vector<t_atom> atoms(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) atom_setobj(&atoms[static_cast<size_t>(i)], objects[i]);
    object_method(view, RV_SYM("tinge"), reinterpret_cast<void *>(n), atoms.data(), reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
}

// The first object decides which patcher is shown; all the objects are then tinged in that one
// view.
RUX_API void object_show(long count, t_object **objects) {
    if (!objects || count <= 0) return;
    if (t_object *view = object_reveal(objects[0], 1)) patcherview_tingeobjects(count, objects, view);
}

RUX_API void object_inspect(long count, t_object **objects) {
    if (!objects || count <= 0) return;
    t_object *view = object_reveal(objects[0], 1);
    if (!view) return;
    std::vector<t_atom> boxes;
    for (long i = 0; i < count; ++i) {
        // Dead objects and objects without a "#B" entry are skipped, so fewer boxes than objects
        // may reach the inspector.
        t_object *box = rux::object_isalive_valid(objects[i]) ? lookup(objects[i], RV_SYM("#B")) : nullptr;
        if (!box) continue;
        boxes.emplace_back();
        atom_setobj(&boxes.back(), box);
    }
    // The view's "inspector" is also a menu command, which answers through a result atom.
    t_atom rv;
    object_method_typed(view, RV_SYM("inspector"), static_cast<long>(boxes.size()), boxes.data(), &rv);
}

}  // extern "C"
