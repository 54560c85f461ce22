// "param_tester": a box that holds one number and takes part in the parameter system, so that
// the system can be tried and tested without any other parameter-enabled class.
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_parameter.h"
#include "kernel/objects/class_internal.h"
#include "objects/parameter/param_internal.h"

namespace rux {

namespace {

struct t_param_tester {
    t_object ob;
    double value;
};

t_class *g_class = nullptr;

void *tester_nothing(t_param_tester *) { return nullptr; }

void *tester_getvalueof(t_param_tester *x, long *ac, t_atom **av) {
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return reinterpret_cast<void *>(-1);
    atom_setfloat(*av, x->value);
    *ac = 1;
    return nullptr;
}

void *tester_setvalueof(t_param_tester *x, long ac, t_atom *av) {
    if (ac > 0 && av) x->value = atom_getfloat(av);
    return nullptr;
}

void *tester_dblclick(t_param_tester *x) {
    if (t_param_hub *hub = param_hub_find(&x->ob)) param_hub_show_window(hub);
    return nullptr;
}

void *tester_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_param_tester *>(object_alloc(g_class));
    if (!x) return nullptr;
    object_parameter_install(&x->ob);
    attr_args_process(x, static_cast<short>(ac), av);
    return x;
}

}  // namespace

void param_tester_initclass() {
    if (g_class) return;
    t_class *c = class_new("param_tester", param_fn(tester_new), nullptr, sizeof(t_param_tester), nullptr, A_GIMME, 0);
    const t_method nothing = param_fn(tester_nothing);
    class_parameter_addmethod(c, nothing, "int", 0, A_LONG, 0);
    class_parameter_addmethod(c, nothing, "float", 0, A_FLOAT, 0);
    class_parameter_addmethod(c, nothing, "list", 0, A_GIMME, 0);
    class_parameter_addmethod(c, nothing, "anything", 0, A_GIMME, 0);
    class_parameter_addmethod(c, param_fn(tester_getvalueof), "getvalueof", 0, A_CANT, 0);
    class_parameter_addmethod(c, param_fn(tester_setvalueof), "setvalueof", 0, A_CANT, 0);
    class_addmethod(c, param_fn(tester_dblclick), "dblclick", A_CANT, 0);
    class_parameter_init(c);
    class_register(psyms().box, c);
    g_class = c;
}

}  // namespace rux

namespace rux {

// Start-up's part: the four classes of the parameter system are registered together when a
// document first looks one of them up (its first parameter box, its first parameter).
void param_deferclasses() {
    class_defer(param_initclass, {{"nobox", "param_object"},
                                  {"nobox", "param_hub"},
                                  {"nobox", "param_hub_window"},
                                  {"box", "param_tester"}});
}

}  // namespace rux

extern "C" RUX_API void param_initclass(void) {
    rux::psyms();
    rux::param_object_initclass();
    rux::param_hub_initclass();
    rux::param_tester_initclass();
}
