// The objects that watch opened files, in their least form: none exist yet.
#pragma once

#include "rux_fileformat.h"

extern "C" {
// Tells every object that watches opened files of that type (or of any type) that the file was
// opened; there are no such objects yet.
void opened_notifyall(short path, t_fourcc type, const char *name);
}
