// The control object's messages that feed the name table and open documentation pages.
#pragma once

#include "rux_types.h"

namespace rux {

// Adds "objectfile", "showdoc" and "opendoc" to the control object's class before it is
// registered.
void rux_control_addfiles(t_class *c);

}  // namespace rux
