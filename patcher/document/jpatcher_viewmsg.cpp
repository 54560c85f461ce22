// The patcher's messages to its views and about its window: a message to one view or all,
// the background colour, the background lock, focus, full-screen and on-top requests, and the
// untitled document.
#include "jpatcher_viewmsg.h"

#include <cstdio>
#include <cstdint>

#include "rux_atom.h"
#include "rux_jrgba.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "jpatcher_notify.h"

namespace rux {

namespace {

// Null when the list is missing or empty; the callers below use that to drop a request or to make
// a view.
t_object *first_view(t_jpatcher *x) {
    return x->views && linklist_getsize(x->views) ? static_cast<t_object *>(linklist_getindex(x->views, 0)) : nullptr;
}

// "view" [index] message atoms: to the view at the index, or to every view.
void *m_view(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || !x->views) return nullptr;
    long first = 0;
    long index = -1;
    // With "view 1 redraw 5" the index is 1, the message starts at the second atom and one
    // argument is left. Without a number the index stays -1, which means every view; a negative
    // number typed by the user does the same, and an index past the last view reaches none.
    if (av->a_type == A_LONG) {
        index = static_cast<long>(atom_getlong(av));
        first = 1;
    }
    if (first >= ac || av[first].a_type != A_SYM) return nullptr;
    t_symbol *msg = av[first].a_w.w_sym;
    const long n = linklist_getsize(x->views);
    for (long i = 0; i < n; ++i)
        if (index < 0 || i == index)
            object_method_typed(linklist_getindex(x->views, i), msg, ac - first - 1, av + first + 1, nullptr);
    return nullptr;
}

void *m_brgb(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    double c[3] = {0, 0, 0};
    // Components run from 0 to 255 and missing ones stay 0: "brgb 255 51" gives 1, 0.2, 0. Alpha
    // is set to 1 whatever it was before.
    for (long i = 0; i < 3 && i < ac && av; ++i) c[i] = atom_getfloat(av + i) / 255.0;
    x->bgcolor = {c[0], c[1], c[2], 1};
    jpatcher_notifyviews(x, PATCHER_SYM("redraw"), nullptr);
    return nullptr;
}

void *m_brgba(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    // Works on a copy, so atoms that don't form a colour leave the background as it was; the views
    // redraw either way.
    t_jrgba c = x->bgcolor;
    if (atoms_to_jrgba(ac, av, &c) == RUX_ERR_NONE) x->bgcolor = c;
    jpatcher_notifyviews(x, PATCHER_SYM("redraw"), nullptr);
    return nullptr;
}

void *m_setbglock(t_jpatcher *x, long v) {
    // Any nonzero number locks and is stored as 1.
    x->bglocked = static_cast<char>(v != 0);
    jpatcher_notifyviews(x, PATCHER_SYM("bglocked"), nullptr);
    return nullptr;
}

// Changes no setting; it just passes the news on to the views.
void *m_snaptogrid_notify(t_jpatcher *x) {
    jpatcher_notifyviews(x, PATCHER_SYM("snaptogrid"), nullptr);
    return nullptr;
}

void *m_grabfocus(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    // Just an object atom counts as a box; anything else is ignored without a message.
    t_object *box = ac > 0 && av && av->a_type == A_OBJ ? av->a_w.w_obj : nullptr;
    if (box) jbox_notify_deferred(box, PATCHER_SYM("grabfocus"));
    return nullptr;
}

// Goes to the first view alone and is dropped when there is none, unlike "window" messages, which
// wait for a view.
void *m_fullscreen(t_jpatcher *x, long v) {
    if (t_object *view = first_view(x)) object_method(view, PATCHER_SYM("fullscreen"), x, reinterpret_cast<void *>(v));
    return nullptr;
}
void *m_topmost(t_jpatcher *x, long v) {
    if (t_object *view = first_view(x)) object_method(view, PATCHER_SYM("topmost"), x, reinterpret_cast<void *>(v));
    return nullptr;
}

void *m_ownervis(t_jpatcher *x, t_object *owner) {
    t_object *view = first_view(x);
    // The view is made here, ahead of jpatcher_vis, so that its owner is already set when it is
    // shown.
    if (!view) view = static_cast<t_object *>(object_method(x, PATCHER_SYM("makeview")));
    if (view) object_attr_setobj(view, PATCHER_SYM("owner"), owner);
    jpatcher_vis(x, false);
    return nullptr;
}

// Shared by all untitled documents of the running program and never lowered, so a number isn't
// used twice: the first is "Untitled1".
long g_untitled = 0;

}  // namespace

// All views of one patcher are tried before its parent's, so the nearest match wins. With flags 0
// the first view is returned untested.
t_object *jpatcher_firstviewofkind(t_jpatcher *x, long flags) {
    for (t_jpatcher *p = x; p; p = static_cast<t_jpatcher *>(static_cast<void *>(
                                   object_attr_getobj(p, PATCHER_SYM("parentpatcher"))))) {
        for (auto *view : jpatcher_items<t_object>(p->views)) {
            if ((flags & JPATCHER_VIEW_VISIBLE) && !object_attr_getlong(view, PATCHER_SYM("visible"))) continue;
            if (flags & JPATCHER_VIEW_INWINDOW) {
                // Stays null if the view doesn't fill it in, and such a view is passed over.
                t_object *holder = nullptr;
                object_method(view, PATCHER_SYM("getholder"), &holder);
                if (!holder || object_classname(holder) != PATCHER_SYM("jwind")) continue;
            }
            return view;
        }
        if (!(flags & JPATCHER_VIEW_UPWARDS)) break;
    }
    return nullptr;
}

t_jpatcher *jpatcher_untitled() {
    auto *x = static_cast<t_jpatcher *>(object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("jpatcher"), 0, nullptr));
    if (!x) return nullptr;
    // A new document, not a legacy file: its construction is closed at once.
    jpatcher_closeconstruction(x);
    // While madefromatoms is set, a waiting "window nogrow" would hide the toolbar; clearing it
    // here makes this an ordinary document.
    x->importing = 0;
    x->madefromatoms = 0;
    char name[64];
    std::snprintf(name, sizeof(name), "Untitled%ld", ++g_untitled);
    x->name = gensym(name);
    object_attr_setlong(x, PATCHER_SYM("locked"), 0);
    // Written directly as well, so the field is 0 whatever the attribute's setter did.
    x->locked = 0;
    // Comes last, so that the first view is made for a patcher already named and unlocked.
    jpatcher_vis(x, true);
    return x;
}

// The A_GIMME handlers receive the raw atoms and have to cope with short or wrong lists
// themselves; the A_LONG ones receive one integer.
void jpatcher_addviewmsgmethods(t_class *c) {
    class_addmethod(c, as_method(m_view), "view", A_GIMME, 0);
    class_addmethod(c, as_method(m_brgb), "brgb", A_GIMME, 0);
    class_addmethod(c, as_method(m_brgba), "brgba", A_GIMME, 0);
    class_addmethod(c, as_method(m_setbglock), "setbglock", A_LONG, 0);
    class_addmethod(c, as_method(m_snaptogrid_notify), "snaptogrid_notify", A_CANT, 0);
    class_addmethod(c, as_method(m_grabfocus), "grabfocus", A_GIMME, 0);
    class_addmethod(c, as_method(m_fullscreen), "fullscreen", A_LONG, 0);
    class_addmethod(c, as_method(m_topmost), "topmost", A_LONG, 0);
    class_addmethod(c, as_method(m_ownervis), "ownervis", A_CANT, 0);
}

}  // namespace rux
