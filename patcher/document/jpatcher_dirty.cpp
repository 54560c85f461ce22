// The unsaved-changes mark, worked out from the undo histories of a document's patchers.
#include "jpatcher_dirty.h"

#include <iterator>
#include <new>
#include <unordered_set>

#include "rux_jpatcher.h"
#include "rux_patcher.h"
#include "rux_symbol.h"
#include "jpatcher.h"
#include "jpatcher_notify.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/files/jpatcher_document.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

t_jpatchercontroller *controller_of(t_jpatcher *x) {
    return reinterpret_cast<t_jpatchercontroller *>(x->controller);
}

// A subpatcher without a file of its own is written into the file of the patcher that holds it.
t_jpatcher *saved_in(t_jpatcher *x) {
    if (x->path != 0) return nullptr;
    return reinterpret_cast<t_jpatcher *>(jpatcher_getparentpatcher(reinterpret_cast<t_object *>(x)));
}

// Calls fn with each subpatcher of the box written into the file of the box's patcher, until fn
// answers true.
template <typename F> bool each_saved_inside(t_jbox *b, F fn) {
    t_object *o = b ? b->object : nullptr;
    if (!o || o == &b->header) return false;
    long index = 0;
    while (void *sub = object_subpatcher(o, &index, nullptr)) {
        auto *p = static_cast<t_jpatcher *>(sub);
        if (object_classname(sub) == PATCHER_SYM("jpatcher") && p->path == 0 && fn(p)) return true;
    }
    return false;
}

// Whether a subpatcher saved inside the patcher differs from the file: those last seen differing
// are asked again (the patcher's boxes are not walked).
bool any_differing_inside(t_jpatcher *x) {
    auto *subs = controller_of(x)->differingsubs;
    if (!subs) return false;
    for (auto it = subs->begin(); it != subs->end();) {
        auto *sub = const_cast<t_jpatcher *>(*it);
        const bool differs = rux_object_isalive(sub) && !sub->freed && sub->dirty && saved_in(sub) == x;
        it = differs ? std::next(it) : subs->erase(it);
    }
    return !subs->empty();
}

// A subpatcher's mark changed: the patcher it is saved in takes it into account.
void tell_saved_in(t_jpatcher *x) {
    t_jpatcher *parent = saved_in(x);
    t_jpatchercontroller *c = parent ? controller_of(parent) : nullptr;
    if (!c) return;
    if (x->dirty) {
        if (!c->differingsubs) c->differingsubs = new (std::nothrow) std::unordered_set<const t_jpatcher *>();
        if (c->differingsubs) c->differingsubs->insert(x);
    } else if (c->differingsubs) {
        c->differingsubs->erase(x);
    }
    jpatcher_updatedirty(parent);
}

void set_mark(t_jpatcher *x, char dirty) {
    if (dirty == x->dirty) return;
    x->dirty = dirty;
    jpatcher_notifyviews(x, PATCHER_SYM("dirty"), nullptr);
    tell_saved_in(x);
}

// Every subpatcher saved inside is what the file holds, then the patcher itself.
void mark_saved_inside(t_jpatcher *x) {
    for (t_jbox *b : jpatcher_items<t_jbox>(x->boxes))
        each_saved_inside(b, [](t_jpatcher *sub) {
            mark_saved_inside(sub);
            return false;
        });
    t_jpatchercontroller *c = controller_of(x);
    jpatchercontroller_marksaved(c);
    if (c && c->differingsubs) c->differingsubs->clear();
    if (x->dirty) {
        x->dirty = 0;
        jpatcher_notifyviews(x, PATCHER_SYM("dirty"), nullptr);
    }
}

}  // namespace

void jpatcher_updatedirty(t_jpatcher *x) {
    if (!x || x->freed) return;
    t_jpatchercontroller *c = controller_of(x);
    // Without a history (being made or freed) the mark stays as it was set.
    if (!c) return;
    const bool dirty = jpatchercontroller_differs(c) || any_differing_inside(x);
    set_mark(x, dirty ? 1 : 0);
}

bool jpatcher_boxholdsunsaved(t_jbox *b) {
    return each_saved_inside(b, [](t_jpatcher *sub) { return sub->dirty != 0; });
}

void jpatcher_marksaved(t_jpatcher *x) {
    if (!x || x->freed) return;
    mark_saved_inside(x);
    tell_saved_in(x);
}

void jpatcher_documentsaved(t_object *patcher) {
    auto *x = reinterpret_cast<t_jpatcher *>(patcher);
    if (!x || object_classname(patcher) != PATCHER_SYM("jpatcher")) return;
    jpatcher_marksaved(jpatcher_document(x));
}

}  // namespace rux
