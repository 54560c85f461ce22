// The fast cache of the file names of the search path.
#pragma once

namespace rux {

// True once the cache has been built (start-up, after the start-up folders are loaded).
bool pathcache_exists();
// Adds the files of a folder of the search list; drops them again.
void pathcache_addfolder(short path);
void pathcache_removefolder(short path);

}  // namespace rux
