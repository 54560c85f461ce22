// Command dispatch of a patcher view: a command reaches the view's owner first, and only when
// the owner does not take it (no method, or a zero answer) the view's own command runs.
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcherview.h"

namespace rux {

namespace {

using View = t_patcherview;

void *m_command(View *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_SYM) return nullptr;
    t_atom result;
    return patcherview_dispatchcommand(x, av[0].a_w.w_sym, ac - 1, av + 1, &result);
}

void *m_anything(View *x, t_symbol *s, long ac, t_atom *av) {
    t_atom result;
    return patcherview_dispatchcommand(x, s, ac, av, &result);
}

}  // namespace

void *patcherview_dispatchcommand(t_patcherview *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    t_atom local;
    if (!rv) rv = &local;
    atom_setlong(rv, 0);
    if (!x || !s) return nullptr;
    if (x->owner && zgetfn(x->owner, s)) {
        object_method_typed(x->owner, s, ac, av, rv);
        const long answer = rv->a_type == A_LONG ? static_cast<long>(atom_getlong(rv)) : 0;
        if (answer) return patcherview_answer(answer);
        atom_setlong(rv, 0);
    }
    t_method cmd = nullptr;
    if (object_getcommand(x, s, &cmd) != RUX_ERR_NONE || !cmd) return nullptr;
    return reinterpret_cast<void *(*)(View *, t_symbol *, long, t_atom *, t_atom *)>(cmd)(x, s, ac, av, rv);
}

void patcherview_adddispatch(t_class *c) {
    class_addmethod(c, as_method(m_command), "command", A_GIMME, 0);
    class_addmethod(c, as_method(m_anything), "anything", A_GIMME, 0);
}

}  // namespace rux
