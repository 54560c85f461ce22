#include "patcher/interface/classattr.h"
#include "jpatcher_notify.h"
#include "jpatcher_pvar.h"

#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "rux_hashtab.h"
#include "system/scheduling/sched_level.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher_cordindex.h"
#include "patcher/cords/jpatchline_internal.h"

namespace rux {

namespace {

// The views may change while a notification waits: the list is read when it runs. A view may
// go while it hears (a "free" frees it): the walk takes the views of that moment and skips any
// that has left the list since.
void tell_views(t_jpatcher *x, t_symbol *selector, t_symbol *event, void *arg) {
    if (!object_isalive_valid(x) || x->freed || !x->views) return;
    if (linklist_getsize(x->views) == 1) {
        // One view, the usual case: nothing to take a copy of.
        object_method(linklist_getindex(x->views, 0), selector, event, arg);
        return;
    }
    const std::vector<t_object *> views = jpatcher_items<t_object>(x->views);
    for (t_object *view : views) {
        if (!x->views || x->freed) return;
        if (views.size() > 1 && linklist_objptr2index(x->views, view) < 0) continue;
        object_method(view, selector, event, arg);
    }
}

void deferred_patchernotify(void *x, t_symbol *event, short ac, t_atom *av) {
    tell_views(static_cast<t_jpatcher *>(x), PATCHER_SYM("patchernotify"), event, ac > 0 ? atom_getobj(av) : nullptr);
}

void deferred_linenotify(void *x, t_symbol *event, short ac, t_atom *av) {
    tell_views(static_cast<t_jpatcher *>(x), PATCHER_SYM("linenotify"), event, ac > 0 ? atom_getobj(av) : nullptr);
}

void deferred_namegone(void *patcher, t_symbol *name, short, t_atom *) {
    if (!object_isalive_valid(patcher) || !name) return;
    auto *x = static_cast<t_jpatcher *>(patcher);
    object_notify(x, PATCHER_SYM("varname_unset"), name);
    jpatcher_pvarupdate(x, name, false);
}

// A box header's own patcher, read from the header (the box may be gone by the time this runs).
void deferred_jboxnotify(void *box, t_symbol *name, short, t_atom *) {
    if (!object_isalive_valid(box)) return;
    auto *patcher = reinterpret_cast<t_jpatcher *>(static_cast<t_jbox *>(box)->patcher);
    if (patcher && object_isalive_valid(patcher)) jpatcher_boxnotify(patcher, name, static_cast<t_object *>(box));
}

}  // namespace

void jpatcher_notifyviews(t_jpatcher *x, t_symbol *event, void *arg) {
    t_atom a;
    atom_setobj(&a, arg);
    defer(x, deferred_patchernotify, event, 1, &a);
}

void jpatcher_notifyviews_line(t_jpatcher *x, t_symbol *event, t_object *cord) {
    t_atom a;
    atom_setobj(&a, cord);
    defer(x, deferred_linenotify, event, 1, &a);
}

void jpatcher_boxfreeing(t_jpatcher *x, t_jbox *b) {
    if (!x || !b || x->freeing || !x->nametable || !b->varname || !b->varname->name[0]) return;
    // Where a deferred call runs at once, the box's "free" notification reads its name itself.
    if (!sched_atinterruptlevel() || sched_onmainthread()) return;
    t_object *holder = nullptr;
    if (hashtab_lookup(x->nametable, b->varname, &holder) != RUX_ERR_NONE || holder != &b->header) return;
    hashtab_chuckkey(x->nametable, b->varname);
    defer(x, deferred_namegone, b->varname, 0, nullptr);
}

void jbox_notify_deferred(t_object *box, t_symbol *name) { defer(box, deferred_jboxnotify, name, 0, nullptr); }

void jbox_notify_deferred_box(t_jbox *box, t_symbol *name) { jbox_notify_deferred(&box->header, name); }

void jpatcher_boxnotify(t_jpatcher *x, t_symbol *name, t_object *box) {
    static t_symbol *const varname_set = PATCHER_SYM("varname_set");
    static t_symbol *const varname_unset = PATCHER_SYM("varname_unset");
    static t_symbol *const freed = PATCHER_SYM("free");
    if (x->nametable && (name == varname_set || name == varname_unset || name == freed)) {
        t_symbol *varname = object_attr_getsym(box, PATCHER_SYM("varname"));
        if ((name == varname_unset || name == freed) && varname && varname->name[0]) {
            t_object *holder = nullptr;
            // Clients hear the name go before the views hear of the free and the cords go.
            object_notify(x, varname_unset, varname);
            if (hashtab_lookup(x->nametable, varname, &holder) == RUX_ERR_NONE && holder == box)
                hashtab_chuckkey(x->nametable, varname);
            jpatcher_pvarupdate(x, varname, false);
        } else if (name == varname_set && varname && varname->name[0]) {
            hashtab_storeflags(x->nametable, varname, box, ITEM_FLAG_REFERENCE);
            jpatcher_pvarupdate(x, varname, true);
            object_notify(x, varname_set, varname);
        }
    }
    tell_views(x, PATCHER_SYM("boxnotify"), name, box);
    if (name == freed) {
        jpatcher_freelinesof(x, box);
    } else if (name == PATCHER_SYM("patching_rect") && x->lines && !x->dragging) {
        // The cords of a moved box follow it, and its outlets deliver in the new order.
        for (t_jpatchline *l : jpatcher_cordsof(x, reinterpret_cast<t_jbox *>(box))) {
            if (l->connected) jbox_sortconnections(l->outlet);
            jpatchline_straighten(l, 1);
            jpatchline_invalidate(l);
        }
    }
}

}  // namespace rux
