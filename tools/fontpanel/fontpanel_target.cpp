// What a class needs to be a font-panel client: the font-target attributes and the commands that
// show and hide the panel.
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "tools/fontpanel/fontpanel.h"

namespace {

#define FT_SYM(text) PATCHER_SYM(text)

// The client is its own font target: the value is computed from x, with no field behind it.
t_rux_err get_self(t_object *x, t_object *, long *ac, t_atom **av) { return rux::attr_give_obj(ac, av, x); }

t_rux_err get_one(t_object *, t_object *, long *ac, t_atom **av) { return rux::attr_give_long(ac, av, 1); }

// Reports success as 1 to a caller that gave room for a result; a null rv is allowed.
void *handled(t_atom *rv) {
    if (rv) atom_setlong(rv, 1);
    return nullptr;
}

// "showfontpanel": the panel takes this client's targets and shows.
void *cmd_show(t_object *x, t_symbol *, long, t_atom *, t_atom *rv) {
    // Starting from zero and null leaves the allocation to the attribute call, so the atoms belong
    // to this function.
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, FT_SYM("fonttarget"), &ac, &av);
    if (t_object *panel = fontpanel_get()) {
        // The targets are set before the panel shows, so it opens on this client. The count is
        // widened to pointer size for the untyped call. A panel that needs the atoms after "set"
        // returns must copy them, as they are freed below.
        object_method(panel, FT_SYM("set"), reinterpret_cast<void *>(ac), av, x);
        object_method(panel, FT_SYM("show"));
    }
    sysmem_freeptr(av);
    return handled(rv);
}

void *cmd_hide(t_object *, t_symbol *, long, t_atom *, t_atom *rv) {
    // Hiding without a panel still counts as handled, since the wanted state already holds.
    if (t_object *panel = fontpanel_get()) object_method(panel, FT_SYM("hide"));
    return handled(rv);
}

// Both commands use this, so neither depends on the state of the client.
void *enable_always(t_object *, t_symbol *) { return reinterpret_cast<void *>(1); }

}  // namespace

extern "C" void fontpanel_addtargetattributes(t_class *c) {
    using rux::as_method;
    class_addattr(c, attribute_new("fonttarget", gensym("object"), 2, as_method(get_self), nullptr));
    class_addattr(c, attribute_new("fontname", gensym("symbol"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontface", gensym("char"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontsize", gensym("float64"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontcolor", gensym("float64"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontpanel_isclientwindow", gensym("char"), 2, as_method(get_one), nullptr));
    class_addcommand(c, as_method(cmd_show), as_method(enable_always), nullptr, "showfontpanel");
    class_addcommand(c, as_method(cmd_hide), as_method(enable_always), nullptr, "hidefontpanel");
}
