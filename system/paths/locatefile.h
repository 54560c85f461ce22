// Finding files by name, and the control object's settings that steer it.
#pragma once

#include "rux_locatefile.h"

namespace rux {

// "searchformissingfiles" (on at start): off stops the lookups after the collectives and the
// standalone support list.
void locatefile_setsearchformissingfiles(long on);
bool locatefile_searchformissingfiles();
// "useslowbutcompletesearching" (off at start): on walks the search path on disk after the
// cache.
void locatefile_setuseslowbutcompletesearching(long on);

}  // namespace rux
