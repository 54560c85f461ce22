// Loading externals: plug-in libraries that export "main", which defines their classes.
#pragma once

#include "rux_types.h"

extern "C" {
// Loads the external `filename` in folder `path` (a collective's entry is first written into
// the collectives' private folder) and runs its "main" inside a class-definition context for
// `objname`. 0, or -1 with the failure posted.
short loader_loadexternal(const char *filename, short path, t_symbol *objname);
}
