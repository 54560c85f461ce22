// What the accessors share with the conversions: reading and writing a fixed number of values.
#pragma once

#include "rux_jrgba.h"
#include "rux_types.h"

namespace rux {

// Reads an attribute of exactly n (at most 4) values as doubles; false, outputs untouched, for a
// null object or symbol or any other count. Allocates nothing for a getter that uses the room.
bool attr_read_doubles(void *x, t_symbol *s, long n, double *out);
// Sets an attribute to n (at most 4) 32-bit float atoms.
t_rux_err attr_write_floats(void *x, t_symbol *s, long n, const double *v);
// The class's object default of the attribute as a colour (its first four atoms); out unchanged
// when the class has none.
void object_getdefaultcolor(t_object *x, t_symbol *s, t_jrgba *out);

}  // namespace rux
