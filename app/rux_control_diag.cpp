// The control object's system queries: the version, the platform and runtime questions, and the
// messages they forward to the control object itself.
#include "app/rux_control.h"
#include "app/rux_control_methods.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"

extern "C" short g_ruxversion;

namespace rux {
namespace ctl {

void *getversion(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, g_ruxversion);
    return nullptr;
}

// "system windows <selector> ...": the rest goes to the control object itself.
void *system(t_object *x, t_symbol *, long ac, t_atom *av) {
    if (ac >= 2 && av && atom_getsym(av) == gensym("windows") && av[1].a_type == A_SYM)
        object_method_typed(x, av[1].a_w.w_sym, ac - 2, av + 2, nullptr);
    return nullptr;
}

// Sends "windows" to the receiver when it is a live object that answers it.
void *getsystem(t_object *, t_symbol *receiver) {
    if (!receiver || !object_isalive_valid(receiver->thing)) return nullptr;
    auto *o = static_cast<t_object *>(receiver->thing);
    if (object_getmethod(o, gensym("windows"))) object_method_typed(o, gensym("windows"), 0, nullptr, nullptr);
    return nullptr;
}

// "runtime <non-zero> <selector> ...": the rest goes to the control object itself.
void *runtime(t_object *x, t_symbol *, long ac, t_atom *av) {
    if (ac >= 2 && av && av[0].a_type == A_LONG && av[0].a_w.w_long != 0 && av[1].a_type == A_SYM)
        object_method_typed(x, av[1].a_w.w_sym, ac - 2, av + 2, nullptr);
    return nullptr;
}

void *getruntime(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, 1);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
