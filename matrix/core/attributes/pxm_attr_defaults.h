// The default getters and setters of the attribute classes, and the filtering accessors that
// "getmethod" answers while a filter is installed.
#pragma once

#include "pxm_attr_class.h"

namespace pxm {

void *attribute_get(void *owner, t_pxm_attribute *x, long *ac, t_atom **av);
void *attribute_set(void *owner, t_pxm_attribute *x, long ac, t_atom *av);
void *offset_get(void *owner, t_pxm_attr_offset *x, long *ac, t_atom **av);
void *offset_set(void *owner, t_pxm_attr_offset *x, long ac, t_atom *av);
void *offset_array_get(void *owner, t_pxm_attr_offset_array *x, long *ac, t_atom **av);
void *offset_array_set(void *owner, t_pxm_attr_offset_array *x, long ac, t_atom *av);
// The setter of an attribute whose getter works its value out and which has nothing to store it
// in: setting it is refused.
void *computed_set(void *owner, t_pxm_attr *x, long ac, t_atom *av);
// The setter an attribute made without one gets: the class's default, which stores the value,
// unless a getter of its own works the value out and the attribute may not be set or has no
// field (an offset of 0, which would be the owner's header).
t_method default_setter(long flags, t_method get, bool field, t_method fallback);
void *filtered_get(void *owner, t_pxm_attr *x, long *ac, t_atom **av);
void *filtered_set(void *owner, t_pxm_attr *x, long ac, t_atom *av);

}  // namespace pxm
