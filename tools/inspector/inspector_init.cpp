// The registration of the inspector family and its entry points for the patcher views and the
// control object.
#include "tools/inspector/inspector.h"

#include "rux_attr.h"
#include "rux_class.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

void inspector_initclass() {
    objectlist_initclass();
    inspector_boxclass_init();
    attreditor_initclass();
    singleinspector_initclass();
    inspector_tabs_init();
    tabbar_initclass();
    inspectorcontroller_initclass();
}

void inspector_showfor(t_object *view, long ac, t_atom *av) {
    inspector_initclass();
    t_inspectorcontroller *x = inspectorcontroller_get();
    inspectorcontroller_setinspectees(x, view, ac, av);
    if (t_object *window = inspectorcontroller_window(x)) {
        object_method(window, INSP_SYM("vis"));
        object_method(window, INSP_SYM("front"));
        // A window made just now has its view only from here on: its commands go to the controller.
        if (t_object *shown = inspector_firstview(window)) object_attr_setobj(shown, INSP_SYM("owner"), &x->ob);
    }
}

t_object *inspector_window() { return inspectorcontroller_window(inspectorcontroller_get()); }

t_object *singleinspector_open(t_object *o) {
    inspector_initclass();
    if (!inspector_alive(o)) return nullptr;
    t_atom a;
    atom_setobj(&a, o);
    return static_cast<t_object *>(object_new_typed(INSP_SYM("nobox"), INSP_SYM("singleinspector"), 1, &a));
}

}  // namespace rux
