// The control object's messages for windows and documents that this runtime carries out; the
// others of the theme are accepted and do nothing.
#include "app/loader.h"
#include "app/rux_control.h"
#include "app/rux_control_methods.h"
#include "rux_class.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"
#include "patcher/jpatcher_viewmsg.h"
#include "tools/console/jruxwindow.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/inspector/inspector.h"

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

}  // namespace ctl
}  // namespace rux
