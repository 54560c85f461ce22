// The graphics context a patcher view lends while something paints for it. A "patcherview"
// keeps it in its own field; other objects that stand in for a view (data views hosted
// elsewhere) keep it beside them.
#include <unordered_map>

#include "rux_patcherview.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {
std::unordered_map<t_object *, t_jgraphics *> &lent() {
    static std::unordered_map<t_object *, t_jgraphics *> contexts;
    return contexts;
}
}  // namespace

extern "C" {

RUX_API t_jgraphics *patcherview_get_jgraphics(t_object *pv) {
    if (!pv) return nullptr;
    if (t_jgraphics **slot = rux::patcherview_jgraphics_slot(pv)) return *slot;
    auto it = lent().find(pv);
    return it == lent().end() ? nullptr : it->second;
}

RUX_API t_rux_err patcherview_set_jgraphics(t_object *pv, t_jgraphics *g) {
    if (!pv) return RUX_ERR_GENERIC;
    if (t_jgraphics **slot = rux::patcherview_jgraphics_slot(pv)) {
        *slot = g;
        return RUX_ERR_NONE;
    }
    if (g)
        lent()[pv] = g;
    else
        lent().erase(pv);
    return RUX_ERR_NONE;
}

}  // extern "C"
