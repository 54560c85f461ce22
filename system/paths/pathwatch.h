// The one "path_watch" object, owner of the watchers of the search list's folders.
#pragma once

#include "rux_types.h"

namespace rux {

// Registers the class "path_watch" and makes its object (path_init).
void pathwatch_init();
t_object *pathwatch_object();

}  // namespace rux
