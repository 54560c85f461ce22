// The spigot cache folder as the library core uses it, in its least form until the audio cache
// lands.
#pragma once

#include "pxm_object.h"

namespace pxm {

// 0 when the folder can be written, else PXM_ERR_GENERIC.
t_pxm_result qt_spigotcache_checkwrite(const char *folder);
// The cache folder (0: the one the setting names, 1: the default one) as a path id; 0 when the
// cache lies beside the source movies.
short qt_spigotcache_getfolder(long which);
// Trims the cache in the folder to the size setting.
void qt_spigotcache_purge(short path);
// Deletes the cached files.
void qt_spigotcache_clear();
// Shows the folder in the system's file browser.
void qt_spigotcache_reveal(short path);
// The number of purges so far, for tests.
long qt_spigotcache_purgecount();

}  // namespace pxm
