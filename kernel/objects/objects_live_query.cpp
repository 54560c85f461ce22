// The registry of live objects as the exported interface offers it to code outside the
// runtime (the matrix library), which keeps object pointers across time and must test them
// before it reads them.
#include "rux_object.h"
#include "object_busy.h"
#include "object_internal.h"

// An object freed while one of its methods still runs is no longer alive to its callers, though
// its memory stays until the method returns: a method may ask whether what it set off deleted it.
extern "C" RUX_API long rux_object_isalive(const void *x) {
    return rux::object_isalive_valid(x) && !rux::busy_waiting(x) ? 1 : 0;
}
