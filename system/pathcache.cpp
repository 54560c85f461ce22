// The fast file-name cache of the search path. This build has no cache yet: it never exists,
// so lookups walk the path lists instead, and the path lists' calls to it do nothing.
#include "system/pathcache.h"

namespace rux {

bool pathcache_exists() { return false; }

void pathcache_addfolder(short) {}

void pathcache_removefolder(short) {}

}  // namespace rux
