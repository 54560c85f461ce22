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
// The setter of a read-only attribute whose getter works its value out: there is nothing to store,
// so setting it is refused.
void *computed_set(void *owner, t_pxm_attr *x, long ac, t_atom *av);
// The setter an attribute made without one gets: the class's default, which stores the value,
// unless the attribute may not be set and a getter of its own works the value out.
t_method default_setter(long flags, t_method get, t_method fallback);
void *filtered_get(void *owner, t_pxm_attr *x, long *ac, t_atom **av);
void *filtered_set(void *owner, t_pxm_attr *x, long ac, t_atom *av);

}  // namespace pxm
