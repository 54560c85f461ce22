// Scripting: the patcher's "script" message, "getnamedbox" and "objectname", and unique names.
#pragma once

#include "jpatcher.h"

namespace rux {

// The name when no box of the patcher holds it, else the first free "name[N]" from N = 1.
t_symbol *jpatcher_uniquename(t_jpatcher *x, t_symbol *name);
// Adds "script", "getnamedbox" and "objectname".
void jpatcher_addscriptmethods(t_class *c);

}  // namespace rux
