/*
 * Holds the one Settings object, made on first call, and the spigot cache atom, whose type and
 * value need a mutex to change together.
 */
#include "matrix/core/pxm_settings.h"

#include <mutex>

#include "pxm_kernel.h"

extern "C" {
PXM_API int32_t _pxm_qt_optimize = 1;
}

namespace pxm {

namespace {
std::mutex g_spigot_lock;
t_atom g_spigot_cache{A_NOTHING, {0}};
}  // namespace

Settings &settings() {
    static Settings s;
    return s;
}

t_atom spigot_cache_get() {
    std::lock_guard<std::mutex> lock(g_spigot_lock);
    return g_spigot_cache;
}

void spigot_cache_set(const t_atom &a) {
    std::lock_guard<std::mutex> lock(g_spigot_lock);
    g_spigot_cache = a;
}

}  // namespace pxm
