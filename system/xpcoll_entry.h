// Entries of open collectives, reached through positive path ids.
#pragma once

#include "rux_fileformat.h"
#include "rux_sysfile.h"

namespace rux {

// The type of the visible entry `name` in the collective `path` (0: the first collective that
// holds it), which must be in the type list when numtypes > 0. 0 when found, else -1.
short xpcoll_entryinfo(const char *name, short path, t_fourcc *type, const t_fourcc *types, short numtypes);
// Opens the visible entry `name` of the collective `path` for reading. 0 or an error.
short xpcoll_openentry(const char *name, short path, t_sysfile **file);

}  // namespace rux
