/*
 * Forwards a message to the object stored under "#B" in the receiver's obex, failing when there is
 * none or the first atom names no selector.
 */
#include "sendbox.h"

#include "rux_obex.h"
#include "rux_object.h"
#include "rux_symbol.h"

extern "C" t_rux_err object_sendbox(t_object *x, t_symbol *, long ac, t_atom *av) {
    t_object *box = nullptr;
    object_obex_lookup(x, gensym("#B"), &box);
    if (!box || ac < 1 || !av || av[0].a_type != A_SYM) return RUX_ERR_GENERIC;
    t_symbol *sel = av[0].a_w.w_sym;
    if (!sel || sel == gensym("")) return RUX_ERR_GENERIC;
    return object_method_typed(box, sel, ac - 1, av + 1, nullptr);
}
