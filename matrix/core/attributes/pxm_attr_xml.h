// Attribute export and import as XML files ("exportattrs", "importattrs"), the standard methods
// of every library class: the attributes a user may both read and set, saved under a root
// element "kq4object" as elements "attribute" with a "name" and a "value", and set again from
// such a file.
#pragma once

#include "rux_types.h"

namespace pxm {

// Both answer 0 or a result code in the method's word.
void *pxm_importattrs(void *x, t_symbol *s, long ac, t_atom *av);
void *pxm_exportattrs(void *x, t_symbol *s, long ac, t_atom *av);

}  // namespace pxm
