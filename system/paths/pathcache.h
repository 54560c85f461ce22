// The fast cache of the file names of the search path: lookups by name without touching the
// disk, except to check the candidates they name.
#pragma once

#include "rux_fileformat.h"

extern "C" {
// Start-up, after the start-up folders are loaded: (re)builds the cache from the search list,
// whose folders are read at the cache's first use.
RUX_API void pathcache_init(void);
}

namespace rux {

// True once the cache has been built.
bool pathcache_exists();
// Adds the files of a folder of the search list (a quit under way leaves the whole cache to be
// read again at its next use instead); drops them again.
void pathcache_addfolder(short path);
void pathcache_removefolder(short path);
// Looks the name up (a buffer of MAX_PATH_CHARS bytes, which receives the name as found on
// disk): 0 with the folder and the type, -1 when the cache does not know it.
short pathcache_lookup(char *name, short *path, t_fourcc *type, const t_fourcc *types, short numtypes);
// Frees the cache (tests).
void pathcache_free();
// The number of files cached (tests and benchmarks).
long pathcache_count();
// Whether the search list's folders have been read into the cache (tests).
bool pathcache_filled();

}  // namespace rux
