// The patcher's pvar registry: the pvar objects that follow its named boxes.
#pragma once

#include "rux_class.h"
#include "rux_object.h"

namespace rux {

struct t_jpatcher;

// Adds "addpvar", "deletepvar" and "pupdate" to the patcher class.
void jpatcher_addpvarmethods(t_class *c);
// The box registered under the scripting name in a patcher's name table, or null (also for an
// object that is not a live patcher).
t_object *jpatcher_namedbox(t_object *patcher, t_symbol *name);
// Tells the patcher's pvars, later on the main thread, that a box named `name` came (they
// receive "pvar_connect" with the name) or went ("disconnect" with the name).
void jpatcher_pvarupdate(t_jpatcher *x, t_symbol *name, bool came);

}  // namespace rux
