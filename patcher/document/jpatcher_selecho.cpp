// What the patcher hears through "notify": changed object defaults, inspector edits, and its
// views' selections. When a patcher is shown in two views in different modes (patching and
// presentation), the boxes selected in one are tinged in the others, so that the user sees
// where they are; while the selecting view drags, nothing is tinged until the drag ends.
#include "jpatcher_selecho.h"

#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/defaults.h"

namespace rux {

namespace {

// The tinges kept while boxes move, faded when the move ends.
std::vector<std::pair<t_object *, void *>> &move_list() {
    static std::vector<std::pair<t_object *, void *>> kept;
    return kept;
}

bool is_view_of(t_jpatcher *x, void *sender) {
    return sender && x->views && linklist_objptr2index(x->views, sender) >= 0;
}

t_symbol *attr_name(void *attr) {
    return attr ? static_cast<t_symbol *>(object_method(attr, PATCHER_SYM("getname"))) : nullptr;
}

// Tinges the sender's selected boxes in every other unlocked view showing the other mode;
// with `keep` the tinges stay until "endmoveboxes" fades them.
void echo_selection(t_jpatcher *x, t_object *sender, bool keep) {
    const long presentation = object_attr_getlong(sender, PATCHER_SYM("presentation"));
    std::vector<t_object *> others;
    for (auto *view : jpatcher_items<t_object>(x->views)) {
        if (view == sender || object_attr_getlong(view, PATCHER_SYM("locked"))) continue;
        if (object_attr_getlong(view, PATCHER_SYM("presentation")) == presentation) continue;
        others.push_back(view);
    }
    if (others.empty()) return;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(sender, PATCHER_SYM("selectedboxes"), &ac, &av) != RUX_ERR_NONE) return;
    for (t_object *view : others) {
        // (count, boxes, scroll, animate, keep): no scrolling, animated.
        void *result = object_method(view, PATCHER_SYM("tinge"), reinterpret_cast<void *>(ac), av,
                                     reinterpret_cast<void *>(0L), reinterpret_cast<void *>(1L),
                                     reinterpret_cast<void *>(static_cast<long>(keep)));
        if (keep) move_list().emplace_back(view, result);
    }
    sysmem_freeptr(av);
}

// A changed default reaches the patcher and its boxes of that class that still hold the old
// value, when the attribute takes its default from the store.
void default_changed(t_jpatcher *x, const t_defaults_change *change) {
    if (!change || !change->classname || !change->attrname) return;
    auto replace = [&](t_object *o) {
        if (object_classname(o) != change->classname) return;
        if (!object_attr_attr_get(o, change->attrname, PATCHER_SYM("defaultname"))) return;
        defaults_replacevalue(o, change);
    };
    replace(&x->ob);
    for (auto *box : jpatcher_items<t_object>(x->boxes)) replace(box);
}

// "select": the active window's owner is told to select when it shows this patcher.
void deferred_select(void *p, t_symbol *, short, t_atom *) {
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    t_object *window = control ? object_attr_getobj(control, PATCHER_SYM("activewindow")) : nullptr;
    if (!window) return;
    t_object *assoc = nullptr;
    void *answer = object_method(window, PATCHER_SYM("getassoc"), &assoc);
    if (!assoc) assoc = static_cast<t_object *>(answer);
    if (assoc && object_attr_getobj(assoc, PATCHER_SYM("patcher")) == p) object_method(assoc, PATCHER_SYM("select"));
}

void *m_select(t_jpatcher *x) {
    defer_low(x, deferred_select, nullptr, 0, nullptr);
    return nullptr;
}

}  // namespace

void *jpatcher_notifymethod(t_jpatcher *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (!x || !msg || x->freed) return nullptr;
    if (msg == PATCHER_SYM("defaultvaluechanged")) {
        default_changed(x, static_cast<const t_defaults_change *>(data));
        return nullptr;
    }
    if (msg == PATCHER_SYM("inspectorchange")) {
        object_attr_setlong(x, PATCHER_SYM("dirty"), 1);
        return nullptr;
    }
    if (!is_view_of(x, sender) || linklist_getsize(x->views) < 2) return nullptr;
    auto *view = static_cast<t_object *>(sender);
    if (msg == PATCHER_SYM("attr_modified")) {
        if (!x->viewdragging && attr_name(data) == PATCHER_SYM("selectedboxes")) echo_selection(x, view, false);
    } else if (msg == PATCHER_SYM("startdrag")) {
        x->viewdragging = 1;
    } else if (msg == PATCHER_SYM("enddrag")) {
        x->viewdragging = 0;
        echo_selection(x, view, false);
    } else if (msg == PATCHER_SYM("startmoveboxes")) {
        echo_selection(x, view, true);
    } else if (msg == PATCHER_SYM("endmoveboxes")) {
        std::vector<std::pair<t_object *, void *>> kept;
        kept.swap(move_list());
        for (auto &k : kept)
            if (object_isalive_valid(k.first)) object_method(k.first, PATCHER_SYM("fadetinge"), k.second);
    }
    return nullptr;
}

void jpatcher_addselectmethods(t_class *c) { class_addmethod(c, as_method(m_select), "select", 0); }

}  // namespace rux
