// The object maker: the one object of the class "#N", bound to "#N", whose methods are the
// constructors of the classic object table and of the classes of the older interface that
// externals add. Calls of its methods get no receiver, and their result is kept as the newest
// object.
#pragma once

#include "rux_object.h"

namespace rux {

// Makes the object maker with the classic object table and binds "#N" and "g_rux_newest"
// (start-up).
void objmaker_init();
t_object *objmaker();
// The maker's constructor entry named `name`, or null.
t_messlist *objmaker_constructor(t_symbol *name);
// Adds a constructor with up to seven argument type codes. While the table is being built, the
// constructor is only staged: the table takes it at its place (objmaker_staged).
void objmaker_addconstructor(t_symbol *name, t_method fun, const char *types);
const t_messlist *objmaker_staged(t_symbol *name);

}  // namespace rux

extern "C" {
// The result of the newest call of an object-maker method.
extern void *g_rux_newest;
}
