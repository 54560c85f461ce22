// The default getters and setters of the attribute classes.
#pragma once

#include "attr.h"

namespace rux {

t_rux_err attribute_default_get(void *owner, t_attribute *x, long *ac, t_atom **av);
t_rux_err attribute_default_set(void *owner, t_attribute *x, long ac, t_atom *av);
t_rux_err attr_offset_default_get(void *owner, t_attr_offset *x, long *ac, t_atom **av);
t_rux_err attr_offset_default_set(void *owner, t_attr_offset *x, long ac, t_atom *av);
t_rux_err attr_offset_array_default_get(void *owner, t_attr_offset_array *x, long *ac, t_atom **av);
t_rux_err attr_offset_array_default_set(void *owner, t_attr_offset_array *x, long ac, t_atom *av);
// The setter of an attribute whose getter works its value out and which has nothing to store it
// in: setting it is refused.
t_rux_err attr_computed_set(void *owner, t_attr *x, long ac, t_atom *av);
// The setter an attribute made without one gets: the class's default, which stores the value,
// unless a getter of its own works the value out and the attribute may not be set or has no
// field (an offset of 0, which would be the owner's header).
t_method attr_default_setter(long flags, t_method get, bool field, t_method fallback);

template <typename F> t_method as_method(F f) { return reinterpret_cast<t_method>(f); }

// A method's answer as an error code or a long.
inline long as_long(void *r) { return static_cast<long>(reinterpret_cast<intptr_t>(r)); }

}  // namespace rux
