// "opened", the object that watches the files the application opens.
#pragma once

#include "rux_fileformat.h"
#include "rux_types.h"

namespace rux {
// The object maker's constructor: an optional type to watch (any type when empty) and an
// optional patcher to load and bring to the front on every report.
void *opened_new(t_symbol *type, t_symbol *patcher);
}  // namespace rux

extern "C" {
// Tells every "opened" object that watches files of that type (or of any type) that the loader
// opened the file; 1 when any object watches it.
short opened_notifyall(short path, t_fourcc type, const char *name);
}
