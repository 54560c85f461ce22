// patchbox, which turns the numbers of an older box line into the arguments of a plug-in's
// creation function, and the editor calls that are no longer supported.
#include "rux_ed.h"
#include "rux_patchbox.h"
#include "rux_post.h"

namespace {

short long_at(short ac, const t_atom *av, short index, short otherwise) {
    if (index < ac && av && av[index].a_type == A_LONG) return static_cast<short>(av[index].a_w.w_long);
    return otherwise;
}

}  // namespace

extern "C" {

RUX_API void *patchbox(void *patcher, t_patchbox_fun fn, short ac, t_atom *av, short defwidth) {
    if (!fn) return nullptr;
    short v[8];
    bool position = ac >= 2 && av && av[0].a_type == A_LONG && av[1].a_type == A_LONG;
    v[0] = position ? static_cast<short>(av[0].a_w.w_long) : 50;
    v[1] = position ? static_cast<short>(av[1].a_w.w_long) : 50;
    v[2] = long_at(ac, av, 2, defwidth);
    for (short i = 3; i < 8; ++i) v[i] = long_at(ac, av, i, 0);
    return fn(patcher, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

RUX_API void *ed_new(t_object *) {
    error("ed_new: no longer supported");
    return nullptr;
}

RUX_API void ed_settext(void *, t_handle, long) { error("ed_settext: no longer supported"); }

RUX_API void ed_vis(void *) { error("ed_vis: no longer supported"); }

}  // extern "C"
