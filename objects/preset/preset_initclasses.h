// The preset classes ("preset", "preobj", "vpreset"), set up with the other user-interface classes.
#pragma once

#include "rux_types.h"

namespace rux {

void preset_initclasses();
// The object maker's "vpreset": the collector of the slots of the older patcher being read.
void *vpreset_new(t_symbol *s, long ac, t_atom *av);

}  // namespace rux
