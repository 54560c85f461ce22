// Finding files by name: folders named in the name, the default path and the search path.
#pragma once

#include "rux_fileformat.h"

extern "C" {
// Finds `name` (a buffer of MAX_PATH_CHARS bytes); 0 with the folder, the type and the name as
// found, 1 when not found (the name is then as it was). numtypes <= 0 accepts any type.
short locatefile_extended(char *name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes);
}
