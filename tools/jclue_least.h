// Clues in their least form: the short texts that explain a class's behaviour by name. Without a
// clue file there is no clue.
#pragma once

#include "rux_symbol.h"

namespace rux {

// The clue text of the class under the name, or null when there is none.
const char *jclue_lookup(t_symbol *classname, t_symbol *name);

}  // namespace rux
