// The graphics context a patcher view lends while it paints, kept beside the views until the
// view object keeps it itself.
#include <unordered_map>

#include "rux_patcherview.h"

namespace {
std::unordered_map<t_object *, t_jgraphics *> &lent() {
    static std::unordered_map<t_object *, t_jgraphics *> contexts;
    return contexts;
}
}  // namespace

extern "C" {

RUX_API t_jgraphics *patcherview_get_jgraphics(t_object *pv) {
    if (!pv) return nullptr;
    auto it = lent().find(pv);
    return it == lent().end() ? nullptr : it->second;
}

RUX_API t_rux_err patcherview_set_jgraphics(t_object *pv, t_jgraphics *g) {
    if (!pv) return RUX_ERR_GENERIC;
    if (g)
        lent()[pv] = g;
    else
        lent().erase(pv);
    return RUX_ERR_NONE;
}

}  // extern "C"
