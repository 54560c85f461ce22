// The patcher's methods for loading and showing: loadbang, closebang, the window messages that a
// patcher without a window keeps, its file identity, and the older text's box messages.
#pragma once

#include "rux_class.h"

namespace rux {

// Each adds its methods to the class being built.
void jpatcher_addloadmethods(t_class *c);
void jpatcher_addviewmethods(t_class *c);
void jpatcher_addfilemethods(t_class *c);
void jpatcher_addlegacymethods(t_class *c);

}  // namespace rux
