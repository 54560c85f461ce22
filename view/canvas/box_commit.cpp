/*
 * Hands box edits to the controller found through the box's patcher, asking zgetfn first whether
 * the controller has the method. Without one, savebox does nothing, while entertext sends "enter"
 * to the box itself.
 */
#include "view/canvas/box_commit.h"

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_symbol.h"

namespace {

t_object *controllerOf(t_object *box) {
    t_object *patcher = box ? reinterpret_cast<t_jbox *>(box)->patcher : nullptr;
    return patcher ? object_attr_getobj(patcher, gensym("controller")) : nullptr;
}

}  // namespace

namespace boxcommit {

void savebox(t_object *box) {
    t_object *controller = controllerOf(box);
    if (controller && zgetfn(controller, gensym("savebox"))) object_method(controller, gensym("savebox"), box);
}

void entertext(t_object *box, t_object *view, bool fix) {
    t_object *controller = controllerOf(box);
    if (!controller || !zgetfn(controller, gensym("entertext"))) {
        // Without an editing controller the text still reaches the object, without undo.
        object_method(box, gensym("enter"));
        return;
    }
    // The view is set before entertext and cleared after it, so the controller is not left holding
    // a view that may go away. One lookup decides both calls, which keeps them paired.
    const bool tellView = zgetfn(controller, gensym("setpatcherview")) != nullptr;
    if (tellView) object_method(controller, gensym("setpatcherview"), view);
    t_atom av[2];
    atom_setobj(av, box);
    atom_setlong(av + 1, fix ? 1 : 0);
    object_method_typed(controller, gensym("entertext"), 2, av, nullptr);
    if (tellView) object_method(controller, gensym("setpatcherview"), nullptr);
}

}  // namespace boxcommit
