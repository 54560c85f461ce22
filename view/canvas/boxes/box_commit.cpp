/*
 * Carries out text entry and removal of a box through its patcher's editing controller, which is
 * looked up afresh in each call that uses it. Without a controller, saving and forgetting do
 * nothing, entering sends the box a plain "enter", and removal falls back to discard(), which
 * messages the patcher directly. Where a view is given, it is set on the controller before the
 * operation and cleared straight after.
 */
#include "box_commit.h"

#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jpatchercontroller.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "patcher/editing/jpatchercontroller.h"

namespace {

t_object *controllerOf(t_object *box) {
    t_object *patcher = box ? reinterpret_cast<t_jbox *>(box)->patcher : nullptr;
    t_object *controller = patcher ? object_attr_getobj(patcher, gensym("controller")) : nullptr;
    // The callers cast the result to the controller's struct, so an object of another class is
    // answered as null.
    return controller && object_classname(controller) == gensym("jpatchercontroller") ? controller : nullptr;
}

}  // namespace

namespace boxcommit {

void savebox(t_object *box) {
    if (t_object *controller = controllerOf(box))
        rux::jpatchercontroller_savebox(reinterpret_cast<rux::t_jpatchercontroller *>(controller), box);
}

void forget(t_object *box) {
    if (t_object *controller = controllerOf(box))
        rux::jpatchercontroller_forgetsavedbox(reinterpret_cast<rux::t_jpatchercontroller *>(controller));
}

void entertext(t_object *box, t_object *view, bool fix) {
    t_object *controller = controllerOf(box);
    if (!controller) {
        // Without an editing controller the text still reaches the object, without undo.
        object_method(box, gensym("enter"));
        return;
    }
    jpatchercontroller_setpatcherview(controller, view);
    rux::jpatchercontroller_entertext(box, reinterpret_cast<rux::t_jpatchercontroller *>(controller), fix ? 1 : 0);
    // Clearing the view keeps the controller from holding a pointer to it beyond this call.
    jpatchercontroller_setpatcherview(controller, nullptr);
}

void remove(t_object *box, t_object *view) {
    t_object *controller = controllerOf(box);
    if (!controller) {
        discard(box);
        return;
    }
    t_atom a;
    atom_setobj(&a, box);
    jpatchercontroller_setpatcherview(controller, view);
    rux::jpatchercontroller_removeobjects(reinterpret_cast<rux::t_jpatchercontroller *>(controller), nullptr, 1, &a);
    jpatchercontroller_setpatcherview(controller, nullptr);
}

void discard(t_object *box) {
    t_object *patcher = box ? reinterpret_cast<t_jbox *>(box)->patcher : nullptr;
    // A box that is null or in no patcher has nothing to be removed from.
    if (!patcher) return;
    t_atom a;
    atom_setobj(&a, box);
    typedmess(patcher, gensym("remove"), 1, &a);
}

}  // namespace boxcommit
