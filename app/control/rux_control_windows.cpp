// The control object's messages for windows and documents that this runtime carries out; the
// others of the theme are accepted and do nothing.
#include "app/loading/loader.h"
#include "rux_control.h"
#include "rux_control_methods.h"
#include "rux_class.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "patcher/document/jpatcher_viewmsg.h"
#include "tools/console/jruxwindow.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/inspector/inspector.h"
#include "tools/jed/jed.h"
#include "system/midi/sysmidi.h"
#include "app/sysabout.h"
#include "rux_attr.h"
#include "rux_jwind.h"
#include "view/jwind_least.h"

#include <cstdint>
#include <cstdio>

namespace rux {
namespace ctl {

void *accept(t_object *) { return nullptr; }

void *newpatcher(t_object *, t_symbol *, long, t_atom *) {
    jpatcher_untitled();
    return nullptr;
}

void *open(t_object *, t_symbol *, long, t_atom *) {
    loader_openwithdialog();
    return nullptr;
}

void *ruxwindow(t_object *, t_symbol *, long, t_atom *) {
    jruxwindow_show();
    return nullptr;
}

// "preferences": the preferences window is the control object's single inspector.
void *preferences(t_object *x, t_symbol *, long, t_atom *) {
    singleinspector_open(x);
    return nullptr;
}

void *favoritefont(t_object *, t_symbol *name) {
    fontpanel_addfavoritefont(name);
    return nullptr;
}

void *closeall(t_object *, t_symbol *, long, t_atom *) {
    t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind"));
    t_method method = jwind ? class_method(jwind, gensym("closeall")) : nullptr;
    if (method && method != nothing_method()) method(nullptr);
    return nullptr;
}

namespace {
void refresh_now(void *, t_symbol *, short, t_atom *) { toplevelwindows_refresh(); }
}  // namespace

void *refresh(t_object *x) {
    defer(x, refresh_now, nullptr, 0, nullptr);
    return nullptr;
}

void *about(t_object *, t_symbol *, long, t_atom *) {
    sysabout_open();
    return nullptr;
}

void *newtext(t_object *, t_symbol *, long, t_atom *) {
    static int32_t made = 0;  // text windows made by these messages
    t_object *editor = jed_new(nullptr, 1);
    if (!editor) return nullptr;
    char title[32];
    std::snprintf(title, sizeof(title), "Untitled%ld", static_cast<long>(++made));
    object_attr_setsym(editor, gensym("title"), gensym(title));
    object_method(editor, gensym("vis"));
    return nullptr;
}

void *openastext(t_object *, t_symbol *, long, t_atom *) {
    jed_openwithdialog();
    return nullptr;
}

// "showwiretaps": the Watchpoints window, through the function the watchpoint tools publish.
void *showwiretaps(t_object *, t_symbol *, long, t_atom *) {
    if (auto show = reinterpret_cast<void (*)()>(gensym("tapcontroller_show")->thing)) show();
    return nullptr;
}

void *midisetup(t_object *, t_symbol *, long, t_atom *) {
    if (t_object *window = sysmidi_setupwindow(true)) object_method(window, gensym("front"));
    return nullptr;
}

std::vector<t_object *> visiblewindows(bool frontfirst) {
    std::vector<t_object *> out;
    const long most = jwind_getcount();
    t_symbol *step = gensym(frontfirst ? "next" : "prev");
    for (t_object *w = frontfirst ? jwind_getfrontmost() : jwind_getbackmost(); w && static_cast<long>(out.size()) < most;
         w = object_attr_getobj(w, step))
        if (object_attr_getlong(w, gensym("visible"))) out.push_back(w);
    return out;
}

namespace {

// The windows are all found before any is told: one that changes the order meanwhile does not
// disturb the walk.
void tell_visible(bool frontfirst, const char *message) {
    for (t_object *w : visiblewindows(frontfirst)) object_method(w, gensym(message));
}

}  // namespace

void *minimizeall(t_object *, t_symbol *, long, t_atom *) {
    tell_visible(true, "minimize");
    return nullptr;
}

void *restoreall(t_object *, t_symbol *, long, t_atom *) {
    tell_visible(false, "restore");
    return nullptr;
}

void *bringalltofront(t_object *, t_symbol *, long, t_atom *) {
    jwind_bringalltofront();
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
