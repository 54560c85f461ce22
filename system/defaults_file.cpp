// The defaults file and the named sets of defaults, read and written as JSON dictionaries.
#include "rux_class.h"
#include "system/defaults.h"

namespace rux {

// The files wait for the JSON reader and writer: no file messages yet.
void defaults_addfilemethods(t_class *) {}

}  // namespace rux
