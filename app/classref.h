// The name under which a class is documented.
#pragma once

#include <cstddef>

#include "rux_types.h"

namespace rux {

// The reference name registered for the object name, else "patcher" for "jpatcher", else the
// name itself.
t_symbol *classname_getrefname(t_symbol *classname);
// The name under which the class's help would be found: the file registered for the object
// name, else the file of the box class of that name, else the name itself, into `out`.
void classname_helpname(const char *classname, char *out, size_t room);

}  // namespace rux
