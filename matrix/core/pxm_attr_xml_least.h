// Attribute export and import as XML files ("exportattrs", "importattrs"), the standard methods
// of every library class, in their least form: accepted and answered with 0, no file is read or
// written yet.
#pragma once

#include "rux_types.h"

namespace pxm {

void *pxm_importattrs(void *x, t_symbol *s, long ac, t_atom *av);
void *pxm_exportattrs(void *x, t_symbol *s, long ac, t_atom *av);

}  // namespace pxm
