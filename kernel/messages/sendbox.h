// The "sendbox" method every box class gets: a message to the object's box.
#pragma once

#include "rux_types.h"

extern "C" {
// The first atom, a symbol, is the selector for the box; the rest are its arguments.
t_rux_err object_sendbox(t_object *x, t_symbol *s, long ac, t_atom *av);
}
