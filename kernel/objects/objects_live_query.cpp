// The registry of live objects as the exported interface offers it to code outside the
// runtime (the matrix library), which keeps object pointers across time and must test them
// before it reads them.
#include "rux_object.h"
#include "object_internal.h"

extern "C" RUX_API long rux_object_isalive(const void *x) { return rux::object_isalive_valid(x) ? 1 : 0; }
