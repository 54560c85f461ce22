// Entries of open collectives, reached through positive path ids: lookup by name and opening
// as file handles.
#pragma once

#include "rux_fileformat.h"
#include "rux_sysfile.h"
#include "rux_xpcoll.h"

namespace rux {

// The visible entry `name` (0: in the first collective holding one of that name), whose type
// must be in the list when numtypes > 0; 0 with the collective's path id and the type, else -1.
short xpcoll_entryinfo(const char *name, short path, t_fourcc *type, const t_fourcc *types, short numtypes);
short xpcoll_lookup(const char *name, short *path, t_fourcc *type, const t_fourcc *types, short numtypes);
// Opens the visible entry `name` of the collective `path` for reading. 0 or -1.
short xpcoll_openentry(const char *name, short path, t_sysfile **file);
// Opens an entry: a window onto the collective's file, or a memory file. 0 or -1.
short xpcentry_open(t_xpcentry *e, t_sysfile **file);

}  // namespace rux
