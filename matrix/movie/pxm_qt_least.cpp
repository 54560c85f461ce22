/*
 * Tests a cache folder against the file system and counts purge requests in an atomic counter that
 * can be read back.
 */
#include "matrix/movie/pxm_qt_least.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace pxm {

namespace {
std::atomic<long> g_purges{0};
}  // namespace

t_pxm_result qt_spigotcache_checkwrite(const char *folder) {
    struct stat st;
    // The order matters: a null path never reaches stat, and st is read only after stat has filled
    // it.
    if (!folder || ::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder, W_OK) != 0)
        return PXM_ERR_GENERIC;
    return PXM_ERR_NONE;
}

short qt_spigotcache_getfolder(long) { return 0; }

void qt_spigotcache_purge(short) { g_purges.fetch_add(1, std::memory_order_relaxed); }

void qt_spigotcache_clear() {}

void qt_spigotcache_reveal(short) {}

long qt_spigotcache_purgecount() { return g_purges.load(std::memory_order_relaxed); }

}  // namespace pxm
