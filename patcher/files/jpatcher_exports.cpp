// The exported lookups of a patcher's hierarchy and boxes, and the box calls that ask the
// patcher's views to focus a box or to show and hide its caption.
#include "rux_jbox.h"
#include "rux_jpatcher.h"
#include "rux_mess.h"
#include "rux_patcher.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_notify.h"

using rux::t_jpatcher;

namespace {

t_object *as_patcher(t_object *o) { return o && ispatcher(o) ? o : nullptr; }

// A chain of parents longer than this holds itself somewhere.
constexpr int kMostDepth = 1024;

}  // namespace

extern "C" {

RUX_API t_object *jpatcher_getboxbyid(t_object *patcher, t_symbol *id) {
    if (!as_patcher(patcher) || !id) return nullptr;
    return reinterpret_cast<t_object *>(rux::jpatcher_boxwithid(reinterpret_cast<t_jpatcher *>(patcher), id));
}

RUX_API t_object *jpatcher_getparentpatcher(t_object *patcher) {
    if (!as_patcher(patcher)) return nullptr;
    auto *x = reinterpret_cast<t_jpatcher *>(patcher);
    if (x->box) return as_patcher(object_attr_getobj(x->box, PATCHER_SYM("patcher")));
    // A patcher owned by an object without a box asks its owner.
    if (x->assoc)
        if (t_method parent = object_getmethod(x->assoc, PATCHER_SYM("parentpatcher"))) {
            t_object *out = nullptr;
            parent(x->assoc, &out);
            return as_patcher(out);
        }
    return nullptr;
}

RUX_API t_object *jpatcher_gettoppatcher(t_object *patcher) {
    t_object *top = as_patcher(patcher) ? patcher : nullptr;
    for (int depth = 0; top && depth < kMostDepth; ++depth) {
        t_object *up = jpatcher_getparentpatcher(top);
        if (!up) break;
        top = up;
    }
    return top;
}

RUX_API t_rux_err jbox_grabfocus(t_jbox *b) {
    t_object *p = b ? b->patcher : nullptr;
    if (!p) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setobj(&a, b);
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(typedmess(p, PATCHER_SYM("grabfocus"), 1, &a)));
}

RUX_API void jbox_show_caption(t_jbox *b) {
    if (b) rux::jbox_notify_deferred(&b->header, PATCHER_SYM("showcaption"));
}

RUX_API void jbox_hide_caption(t_jbox *b) {
    if (b) rux::jbox_notify_deferred(&b->header, PATCHER_SYM("hidecaption"));
}

}  // extern "C"
