// File names from path ids. This build has no path table yet: path id 0 stands for names given
// in full, and no collectives exist.
#pragma once

#include "rux_types.h"

// The longest full name the path calls write, terminator included.
#define RUX_PATH_MAX_CHARS 2048

extern "C" {

// The full name of a file in a path: 0 on success, non-zero for an unknown path or a name that
// does not fit.
short path_topathname(short path, const char *file, char *name);

// Copies a file held in a collective to a temporary file: 0 on success; fails while there are no
// collectives.
short path_copytotempfile(short srcpath, const char *srcfilename, short *outtmppath, char *outtmpfilename);

// Deletes a file in a path: 0 on success.
short path_deletefile(const char *name, short path);

}
