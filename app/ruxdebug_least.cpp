// The least form of the debug statistics: the option stays off until the control object that
// switches it exists, so the statistics object is never made and nothing is recorded.
#include "app/ruxdebug.h"

namespace rux {

bool ruxdebug_enabled() { return false; }

}  // namespace rux

extern "C" void ruxdebug_setattr(t_symbol *, const char *, ...) {
    if (!rux::ruxdebug_enabled()) return;
}
