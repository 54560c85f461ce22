// The controller calls of drops. The controller's own operations are reached when this build
// has them (they are linked in with the editing controller); without them the same edit is made
// on the patcher directly, without an undo step.
#include "patcher/jpatchercontroller_drag.h"

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_newobject.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_connect.h"

extern "C" {
RUX_API t_rux_err jpatchercontroller_setpatcherview(t_object *controller, t_object *view) __attribute__((weak));
RUX_API t_object *jpatchercontroller_createobject(t_object *controller, t_dictionary *d, long flags)
    __attribute__((weak));
RUX_API t_rux_err jpatchercontroller_connectobjects(t_object *controller, t_object *box1, long outlet,
                                                   t_object *box2, long inlet) __attribute__((weak));
}

namespace rux {

namespace {

t_object *controller_of(t_object *patcher) {
    return patcher ? object_attr_getobj(patcher, gensym("controller")) : nullptr;
}

// The controller drives the edit from the dropping view for the length of one call.
class ControllerView {
public:
    ControllerView(t_object *controller, t_object *view) : controller_(controller) {
        if (controller_ && jpatchercontroller_setpatcherview) jpatchercontroller_setpatcherview(controller_, view);
    }
    ~ControllerView() {
        if (controller_ && jpatchercontroller_setpatcherview) jpatchercontroller_setpatcherview(controller_, nullptr);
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
    ControllerView driving(controller, view);
    if (controller && jpatchercontroller_createobject) return jpatchercontroller_createobject(controller, d, flags);
    // The patcher makes a box from {"box": dictionary}; the dictionary stays the caller's.
    t_dictionary *wrapper = dictionary_new();
    t_dictionary *copy = dictionary_new();
    dictionary_copyunique(copy, d);
    dictionary_appenddictionary(wrapper, gensym("box"), reinterpret_cast<t_object *>(copy));
    t_object *box = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return box;
}

long jpatchercontroller_drag_connect(t_object *view, t_object *box1, long outlet, t_object *box2, long inlet) {
    auto *b1 = reinterpret_cast<t_jbox *>(box1);
    auto *b2 = reinterpret_cast<t_jbox *>(box2);
    if (!b1 || !b2 || !b2->patcher) return -1;
    t_object *controller = controller_of(b2->patcher);
    ControllerView driving(controller, view);
    if (controller && jpatchercontroller_connectobjects)
        return jpatchercontroller_connectobjects(controller, box1, outlet, box2, inlet);
    return jpatcher_connectboxes(b1, outlet, b2, inlet, reinterpret_cast<t_jpatcher *>(b2->patcher), 0, 0);
}

long jpatchercontroller_drag_applyprototype(t_object *box, t_symbol *name) {
    auto *b = reinterpret_cast<t_jbox *>(box);
    if (!b || !name) return -1;
    t_object *target = b->object ? b->object : box;
    t_dictionary *prototype = nullptr;
    if (prototype_readdictionary(object_classname(target), name, &prototype) != RUX_ERR_NONE || !prototype) return -1;
    // The prototype's attribute values go onto the box and its object.
    t_object *entry = nullptr;
    t_dictionary *values = prototype;
    if (dictionary_getdictionary(prototype, gensym("box"), &entry) == RUX_ERR_NONE && entry)
        values = reinterpret_cast<t_dictionary *>(entry);
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(values, &count, &keys);
    for (long i = 0; i < count; ++i) {
        if (keys[i] == gensym("ruxclass") || keys[i] == gensym("id") || keys[i] == gensym("patching_rect")) continue;
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(values, keys[i], &ac, &av) != RUX_ERR_NONE || ac <= 0) continue;
        if (object_attr_get(box, keys[i]))
            object_attr_setvalueof(box, keys[i], ac, av);
        else if (target != box && object_attr_get(target, keys[i]))
            object_attr_setvalueof(target, keys[i], ac, av);
    }
    if (keys) dictionary_freekeys(values, count, keys);
    object_free(prototype);
    jbox_redraw(b);
    return 0;
}

}  // namespace rux
