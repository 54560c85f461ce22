// The controller calls of drops: each runs with the dropping view as the controller's view.
#include "jpatchercontroller_drag.h"

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jpatchercontroller.h"
#include "rux_newobject.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_connect.h"
#include "jpatchercontroller.h"

namespace rux {

namespace {

// Carries out a drop through the controller found in the patcher's "controller" attribute.
// Creating a box and connecting two boxes set the dropping view on the controller through a
// ControllerView, and fall back to working on the patcher directly when it has no controller.
// Applying a prototype has no such fallback and returns -1.
t_object *controller_of(t_object *patcher) {
    return patcher ? object_attr_getobj(patcher, gensym("controller")) : nullptr;
}

// The controller drives the edit from the dropping view for the length of one call.
class ControllerView {
public:
    ControllerView(t_object *controller, t_object *view) : controller_(controller) {
        if (controller_) jpatchercontroller_setpatcherview(controller_, view);
    }
    ~ControllerView() {
        // The view is set to null and not to what it was before, so one of these must not be
        // nested inside another on the same controller.
        if (controller_) jpatchercontroller_setpatcherview(controller_, nullptr);
    }
    ControllerView(const ControllerView &) = delete;
    ControllerView &operator=(const ControllerView &) = delete;

private:
    t_object *controller_;
};

}  // namespace

t_object *jpatchercontroller_drag_createobject(t_object *patcher, t_object *view, t_dictionary *d, long flags) {
    if (!patcher || !d) return nullptr;
    t_object *controller = controller_of(patcher);
    // A named local, so it lives until the function returns: the view is reset only after the
    // controller call has produced its result.
    ControllerView driving(controller, view);
    if (controller) return jpatchercontroller_createobject(controller, d, flags);
    // A patcher without a controller makes the box itself from {"box": dictionary}; the
    // dictionary stays the caller's.
    t_dictionary *wrapper = dictionary_new();
    t_dictionary *copy = dictionary_new();
    // The wrapper takes ownership of the dictionary appended to it and frees it with itself.
    // Appending d directly would therefore destroy the caller's dictionary at object_free.
    dictionary_copyunique(copy, d);
    dictionary_appenddictionary(wrapper, gensym("box"), reinterpret_cast<t_object *>(copy));
    t_object *box = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return box;
}

long jpatchercontroller_drag_connect(t_object *view, t_object *box1, long outlet, t_object *box2, long inlet) {
    auto *b1 = reinterpret_cast<t_jbox *>(box1);
    auto *b2 = reinterpret_cast<t_jbox *>(box2);
    // The patcher is taken from the second box, so that box must already be in one; the first
    // box's patcher is not compared with it here.
    if (!b1 || !b2 || !b2->patcher) return -1;
    t_object *controller = controller_of(b2->patcher);
    ControllerView driving(controller, view);
    if (controller) return jpatchercontroller_connectobjects(controller, box1, outlet, box2, inlet);
    return jpatcher_connectboxes(b1, outlet, b2, inlet, reinterpret_cast<t_jpatcher *>(b2->patcher), 0, 0);
}

long jpatchercontroller_drag_applyprototype(t_object *box, t_symbol *name) {
    auto *b = reinterpret_cast<t_jbox *>(box);
    if (!b || !name || !b->patcher) return -1;
    t_object *controller = controller_of(b->patcher);
    if (!controller) return -1;
    return jpatchercontroller_applyprototype(box, reinterpret_cast<t_jpatchercontroller *>(controller), name);
}

}  // namespace rux
