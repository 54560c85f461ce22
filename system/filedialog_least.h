// The least form of the file-dialog module's type lookup, as the sound-file reader needs it.
#pragma once

#include "rux_fileformat.h"

extern "C" {
// The type of a file by its name: for a collective path (positive id) the type recorded in the
// collective; otherwise the type registered for the name's suffix, without looking at the
// contents. 0 when the name has a suffix (the type is 0 when the suffix is not registered) or
// the collective holds the entry; 1 when the name has no suffix or the entry is missing.
short fileformat_typeinpath(short path, const char *name, t_fourcc *type);
}
