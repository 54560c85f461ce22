// Where a box's editor finds names to complete what is typed into it.
#pragma once

#include "rux_object.h"

namespace rux {
// The object that answers "autocompletion_query" for a box: null unless the "autocompletion"
// preference is on, then what the box's "autocompletion" method gives (null without one).
t_object *jbox_getautocompletion(t_object *box);
}  // namespace rux
