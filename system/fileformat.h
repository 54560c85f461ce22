// File types and the suffixes registered for them.
#pragma once

#include "rux_fileformat.h"

extern "C" {
// The type of a file by its registered suffix, preferring a type of the list when the suffix
// is registered for several; 1 when the suffix decided a type, else 0 with *type 0. Files are
// not yet recognised by their content.
long fileformat_gettype(t_fourcc *type, const char *name, short path, const t_fourcc *types, long numtypes, short sniff);
}
