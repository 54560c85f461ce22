// The object maker: the object bound to "#N", whose methods are the constructors of the classes
// of the older interface. Calls of its methods get no receiver, and their result is kept as the
// newest object.
#pragma once

#include "rux_object.h"

namespace rux {

// Makes the object maker and binds "#N" and "g_rux_newest" (start-up).
void objmaker_init();
t_object *objmaker();
// The maker's constructor entry named `name`, or null.
t_messlist *objmaker_constructor(t_symbol *name);
// Adds a constructor with up to seven argument type codes.
void objmaker_addconstructor(t_symbol *name, t_method fun, const char *types);

}  // namespace rux

extern "C" {
// The result of the newest call of an object-maker method.
extern void *g_rux_newest;
}
