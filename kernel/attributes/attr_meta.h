// Metadata of attributes used inside the runtime: reading one as a long, freezing an attribute
// and reading its frozen value.
#pragma once

#include "rux_types.h"

namespace rux {

// The metadata value as a long; 0 when the attribute or its metadata is absent.
t_atom_long object_attr_attr_getlong(void *x, t_symbol *attrname, t_symbol *attrname2);
// Freezes (non-zero state) or thaws the attribute, keeping the value of the moment in its
// "freezevalue"; -1 for an unknown attribute or when thawing one that was never frozen.
t_rux_err object_attr_freeze(void *x, t_symbol *attrname, long state);
// The frozen value while the attribute is frozen; otherwise -1 with `frozenonly`, else the live
// value.
t_rux_err object_attr_getfrozenvalue(void *x, t_symbol *attrname, long frozenonly, long *ac, t_atom **av);

}  // namespace rux
