// "loadbang" and "closebang": the patcher's passes over its boxes after a load, in the order the
// presets, the other objects, and last the objects whose job is to report the load.
#include "rux_main.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_methods.h"
#include "jpatcher_readpass.h"

namespace rux {

namespace {

t_object *shown_object(t_jbox *b) { return b->object ? b->object : &b->header; }

// Pass 0: presets; pass 1: everything else but the load reporters; pass 2: the load reporters.
bool selected(t_jbox *b, int pass) {
    t_symbol *name = object_classname(shown_object(b));
    const bool preset = name == PATCHER_SYM("preset");
    const bool reporter = name == PATCHER_SYM("loadbang") || name == PATCHER_SYM("loadmess") ||
                          name == PATCHER_SYM("patcherargs");
    if (pass == 0) return preset;
    if (pass == 1) return !preset && !reporter;
    return reporter;
}

void *m_loadbang(t_jpatcher *x) {
    const int32_t serial = serialno();
    if (x->loadbangserial == serial) return nullptr;
    x->loadbangserial = serial;
    const char *notices[] = {"loadbang_start", "loadbang_internal", "loadbang_loadbang"};
    for (int pass = 0; pass < 3; ++pass) {
        object_notify(x, gensym(notices[pass]), nullptr);
        // A box that a loadbang freed is passed over; a quit request ends the passes.
        for (void *item : jpatcher_items(x->boxes)) {
            if (jpatcher_readstopped()) return nullptr;
            auto *b = static_cast<t_jbox *>(item);
            if (object_isalive_valid(b) && selected(b, pass)) jbox_sendevent(b, PATCHER_SYM("loadbang"));
        }
    }
    object_notify(x, gensym("loadbang_end"), nullptr);
    return nullptr;
}

void *m_closebang(t_jpatcher *x) {
    for (void *item : jpatcher_items(x->boxes)) {
        auto *b = static_cast<t_jbox *>(item);
        if (object_isalive_valid(b) && b->object && object_classname(b->object) == PATCHER_SYM("closebang")) object_method(b->object, gensym("bang"));
    }
    return nullptr;
}

// A patcher is its own subpatcher 0, so that a box holding it is walked into.
void *m_subpatcher(t_jpatcher *x, long index, void *) { return index == 0 ? x : nullptr; }

}  // namespace

void jbox_sendevent(t_jbox *b, t_symbol *event) {
    if (t_method m = zgetfn(&b->header, event)) {
        m(b);
        return;
    }
    if (b->object && b->object != &b->header)
        if (t_method m = zgetfn(b->object, event)) m(b->object);
}

void jpatcher_addloadmethods(t_class *c) {
    class_addmethod(c, as_method(m_loadbang), "loadbang", 0);
    class_addmethod(c, as_method(m_closebang), "closebang", 0);
    class_addmethod(c, as_method(m_subpatcher), "subpatcher", A_CANT, 0);
}

}  // namespace rux
