// The constructors of the objects that keep or transform one number.
#pragma once

#include <cstdint>

#include "rux_types.h"

namespace rux {

void *int_new(long value);
void *float_new(double value);
void *accum_new(t_symbol *s, long ac, t_atom *av);
void *abs_new(t_symbol *s, long ac, t_atom *av);
void *random_new(long range, long seed);
void *change_new(t_symbol *s, long ac, t_atom *av);
void *bag_new(t_symbol *duplicates);
void *vtable_new(t_symbol *s, long ac, t_atom *av);

// Test hook: the millisecond tick count that seeds random objects (null: the system's).
void random_setticks(uint32_t (*ticks)());

}  // namespace rux
