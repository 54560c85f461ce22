// No clue file is read yet, so every lookup finds nothing.
#include "tools/jclue_least.h"

namespace rux {

const char *jclue_lookup(t_symbol *, t_symbol *) { return nullptr; }

}  // namespace rux
