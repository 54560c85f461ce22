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
void *filtered_get(void *owner, t_pxm_attr *x, long *ac, t_atom **av);
void *filtered_set(void *owner, t_pxm_attr *x, long ac, t_atom *av);

}  // namespace pxm
