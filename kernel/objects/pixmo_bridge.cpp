/*
 * Finds the matrix library's functions by name on its kernel object and keeps them in one table
 * for the whole process. pixmo_bridge_resolve fills the table in one go when every function is
 * found; a failed attempt changes nothing, so it can be repeated later, for instance once the
 * library is loaded. Callers read the table through pixmo_bridge after a resolve has answered 1.
 */
#include "pixmo_bridge.h"

#include <atomic>

#include "rux_mess.h"
#include "rux_symbol.h"
#include "object_internal.h"

namespace rux {

namespace {
PixmoBridge g_bridge{};
std::atomic<bool> g_resolved{false};
}  // namespace

const PixmoBridge &pixmo_bridge() { return g_bridge; }

}  // namespace rux

using namespace rux;

extern "C" RUX_API long pixmo_bridge_resolve(void) {
    if (g_resolved.load(std::memory_order_acquire)) return 1;
    auto *kernel = static_cast<t_object *>(gensym("pixmo")->thing);
    if (!object_isalive_valid(kernel)) return 0;
    auto fetch = [kernel](const char *name) { return zgetfn(kernel, gensym(name)); };
    PixmoBridge b;
    b.object_method = fetch("exp_pxm_object_method");
    b.object_getmethod = fetch("exp_pxm_object_getmethod");
    b.object_findregistered = fetch("exp_pxm_object_findregistered");
    b.obex_pxmob_get = fetch("exp_rux_pxm_obex_pxmob_get");
    b.method_is_attr = fetch("exp_rux_pxm_method_is_attr");
    b.obex_attrlist_get = fetch("exp_rux_pxm_obex_attrlist_get");
    b.mop_ioproc_tosym = fetch("exp_pxm_mop_ioproc_tosym");
    b.classex_get = fetch("exp_rux_pxm_classex_get");
    b.defer_method = fetch("exp_rux_defer_method");
    b.usurp_method = fetch("exp_rux_pxm_usurp_method");
    t_method all[] = {b.object_method, b.object_getmethod, b.object_findregistered, b.obex_pxmob_get,
                      b.method_is_attr, b.obex_attrlist_get, b.mop_ioproc_tosym, b.classex_get,
                      b.defer_method, b.usurp_method};
    for (t_method m : all)
        if (!m) return 0;
    g_bridge = b;
    // Stored after the table, with release order, so a thread that reads true with acquire also
    // sees the filled table.
    g_resolved.store(true, std::memory_order_release);
    return 1;
}
