// Showing a patcher: it has no window of its own; its first "patcherview" is made when it is
// shown, window messages that come before that are kept and replayed, and the views hear what
// changed through deferred notifications.
#include <cstring>
#include <initializer_list>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "jpatcher.h"
#include "patcher/files/jpatcher_legacy.h"
#include "kernel/objects/object_internal.h"
#include "jpatcher_methods.h"
#include "jpatcher_notify.h"
#include "patcher/editing/jundo.h"

namespace rux {

namespace {

// Null for a missing list as well as for an empty one, so callers need to test just the returned
// pointer.
t_object *first_view(t_jpatcher *x) {
    return x->views && linklist_getsize(x->views) ? static_cast<t_object *>(linklist_getindex(x->views, 0)) : nullptr;
}

// The symbol given to defer_low is what tells the two requests apart: "front" asks for the
// off-display check, "frontnocheck" skips it.
void deferred_vis(void *x, t_symbol *s, short, t_atom *) {
    jpatcher_vis(static_cast<t_jpatcher *>(x), s == PATCHER_SYM("front"));
}

void *m_vis(t_jpatcher *x) {
    jpatcher_vis(x, true);
    return nullptr;
}
void *m_front(t_jpatcher *x) {
    // The method returns before anything is shown; a caller can't count on a view existing yet.
    defer_low(x, deferred_vis, PATCHER_SYM("front"), 0, nullptr);
    return nullptr;
}
void *m_frontnocheck(t_jpatcher *x) {
    defer_low(x, deferred_vis, PATCHER_SYM("frontnocheck"), 0, nullptr);
    return nullptr;
}
// Passes the patcher to the new view as its one argument. Nothing here puts the view into
// x->views.
void *m_makeview(t_jpatcher *x) {
    t_atom a;
    atom_setobj(&a, x);
    return object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("patcherview"), 1, &a);
}
// The index counts from 0 in view order; a negative index or a missing list gives null.
void *m_getnthview(t_jpatcher *x, long index) {
    return x->views && index >= 0 ? linklist_getindex(x->views, index) : nullptr;
}
void *m_patchernotify(t_jpatcher *x, t_symbol *event, void *arg) {
    jpatcher_notifyviews(x, event, arg);
    return nullptr;
}
void *m_dirty(t_jpatcher *x) {
    object_attr_setlong(x, PATCHER_SYM("dirty"), 1);
    return nullptr;
}
void *m_clean(t_jpatcher *x) {
    object_attr_setlong(x, PATCHER_SYM("dirty"), 0);
    return nullptr;
}
void *m_wclose(t_jpatcher *x) {
    // Every view is asked; a view that closes leaves the list.
    for (long guard = 0; first_view(x) && guard < 1000; ++guard) {
        // The count is taken before the message so that a view that stays open can be told from
        // one that closed. With three views the list goes 3, 2, 1, 0; if the second refuses, the
        // count stays at 2 and the loop ends there.
        const long before = linklist_getsize(x->views);
        object_method(first_view(x), PATCHER_SYM("wclose"));
        // Closing the last window of a document frees the patcher.
        if (!object_isalive_valid(x)) break;
        // Reads x, so it has to come after the alive check.
        if (!x->views || linklist_getsize(x->views) >= before) break;
    }
    return nullptr;
}
void deferred_dispose(void *x, t_symbol *, short, t_atom *) {
    auto *p = static_cast<t_jpatcher *>(x);
    // A patcher held by a box is disposed of by freeing the box; just a patcher without one is
    // freed directly.
    if (p->box) object_free(p->box);
    else object_free(p);
}
void *m_dispose(t_jpatcher *x) {
    // Deferred because the patcher would otherwise be freed while its own method is still running.
    defer_low(x, deferred_dispose, nullptr, 0, nullptr);
    return nullptr;
}
void *m_name(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    char *text = nullptr;
    long size = 0;
    // Without atoms, or when they give no text, the old name stays, but the views are still told
    // to refresh the title.
    if (ac > 0 && av && atom_gettext(ac, av, &size, &text, ATOM_TEXT_UNQUOTED) == RUX_ERR_NONE && text) {
        x->name = gensym(text);
        // The buffer that atom_gettext filled in belongs to this method; the symbol is made first,
        // then the buffer is released.
        sysmem_freeptr(text);
    }
    jpatcher_notifyviews(x, PATCHER_SYM("title"), nullptr);
    return nullptr;
}
void *m_settitle(t_jpatcher *x, t_symbol *title) {
    // Null becomes the empty symbol, so the title is never null after this call.
    x->title = title ? title : gensym("");
    jpatcher_notifyviews(x, PATCHER_SYM("title"), nullptr);
    return nullptr;
}
void *m_getname(t_jpatcher *x, t_symbol **out) {
    if (out) *out = x->name;
    return nullptr;
}

// "window": the line count of the older text is kept; other window messages go to the first
// view, or wait for it.
void *m_window(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av->a_type != A_SYM) return nullptr;
    t_symbol *what = av->a_w.w_sym;
    if (what == PATCHER_SYM("linecount")) {
        // The count is just stored, with or without a view: "window linecount 5" sets 5, and a
        // bare "window linecount" changes nothing.
        if (ac > 1) x->linecount = static_cast<int32_t>(atom_getlong(av + 1));
        return nullptr;
    }
    if (what == PATCHER_SYM("setfont")) {
        // The leading "setfont" atom is stripped; the font atoms alone are passed on.
        jpatcher_legacysetfont(x, ac - 1, av + 1);
        return nullptr;
    }
    if (t_object *view = first_view(x)) {
        // "exec" raises the flags just for a view that is already visible; on an invisible one it
        // is forwarded like other window messages.
        const bool exec = what == PATCHER_SYM("exec") && object_attr_getlong(view, PATCHER_SYM("visible"));
        // Saved so that an "exec" sent from inside another one puts back the outer value of
        // windowbusy, not 0. windowexec isn't saved and drops to 0 after each forwarded message.
        const char busy = x->windowbusy;
        if (exec) x->windowexec = x->windowbusy = 1;
        object_method(view, PATCHER_SYM("window"), x, reinterpret_cast<void *>(ac), av);
        x->windowbusy = busy;
        x->windowexec = 0;
        return nullptr;
    }
    // Kept as undo commands of a group, run in the order queued once a view exists.
    if (!x->windowmessages) {
        x->windowmessages = reinterpret_cast<t_object *>(jundo_commandgroup_new("vismessages"));
        if (!x->windowmessages) return nullptr;
    }
    // The command is made with a null object, since jpatcher_vis hands over the patcher when it
    // executes the group. The whole atom list is kept, leading symbol included, so the replay
    // comes back through this method unchanged.
    jundo_commandgroup_append(reinterpret_cast<t_jundo_commandgroup *>(x->windowmessages),
                              reinterpret_cast<t_object *>(jundo_command_new(nullptr, PATCHER_SYM("window"), ac, av)));
    // For a patcher made from atoms, a waiting "nogrow" hides the toolbar now, before any view
    // exists, wherever it stands in the list.
    if (x->madefromatoms)
        for (long i = 0; i < ac; ++i)
            if (av[i].a_type == A_SYM && av[i].a_w.w_sym == PATCHER_SYM("nogrow")) x->toolbarvisible = 0;
    return nullptr;
}

// The first atom names the message to run and the rest are its arguments: of three atoms, the last
// two are passed on. The result of that message is returned.
void *m_hidden(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av->a_type != A_SYM) return nullptr;
    // The old value is put back instead of 0, so a "hidden" nested in another leaves the flag set
    // until the outer one is done.
    const int32_t saved = x->hidenewobjects;
    x->hidenewobjects = 1;
    void *made = typedmess(reinterpret_cast<t_object *>(x), av->a_w.w_sym, ac - 1, av + 1);
    x->hidenewobjects = saved;
    return made;
}

}  // namespace

// Shows the patcher, making a view just when there is none. The view must come before the replay:
// without one, m_window would queue each replayed message again instead of sending it on.
void jpatcher_vis(t_jpatcher *x, bool checkoffdisplay) {
    if (!first_view(x)) m_makeview(x);
    if (x->windowmessages) {
        auto *queue = reinterpret_cast<t_jundo_commandgroup *>(x->windowmessages);
        // The queue is detached before it runs, so a window message that has to wait during the
        // replay starts a new group and isn't added to the one being executed and freed.
        x->windowmessages = nullptr;
        jundo_commandgroup_execute(queue, reinterpret_cast<t_object *>(x));
        object_free(queue);
    }
    // The views are moved back before they hear "vis". The list and its size are read again on
    // each pass because the message may change them.
    if (checkoffdisplay)
        for (long i = 0; x->views && i < linklist_getsize(x->views); ++i)
            object_method(linklist_getindex(x->views, i), PATCHER_SYM("moveifoffdisplay"));
    jpatcher_notifyviews(x, PATCHER_SYM("vis"), nullptr);
}

void jpatcher_addviewmethods(t_class *c) {
    for (const char *s : {"vis", "mousedoubleclick", "dblclick"}) class_addmethod(c, as_method(m_vis), s, A_CANT, 0);
    class_addmethod(c, as_method(m_front), "front", 0);
    class_addmethod(c, as_method(m_frontnocheck), "frontnocheck", 0);
    class_addmethod(c, as_method(m_makeview), "makeview", A_CANT, 0);
    class_addmethod(c, as_method(m_getnthview), "getnthview", A_CANT, 0);
    class_addmethod(c, as_method(m_patchernotify), "patchernotify", A_CANT, 0);
    class_addmethod(c, as_method(m_dirty), "dirty", 0);
    class_addmethod(c, as_method(m_clean), "clean", 0);
    class_addmethod(c, as_method(m_wclose), "wclose", 0);
    class_addmethod(c, as_method(m_dispose), "dispose", 0);
    // "patcher" and its short form "p" share one handler, which ignores the selector it was called
    // by.
    class_addmethod(c, as_method(m_name), "patcher", A_GIMME, 0);
    class_addmethod(c, as_method(m_name), "p", A_GIMME, 0);
    class_addmethod(c, as_method(m_settitle), "settitle", A_CANT, 0);
    class_addmethod(c, as_method(m_getname), "getname", A_CANT, 0);
    class_addmethod(c, as_method(m_window), "window", A_GIMME, 0);
    class_addmethod(c, as_method(m_hidden), "hidden", A_GIMME, 0);
}

}  // namespace rux
