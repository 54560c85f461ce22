/*
 * Holds the storage of both interrupt-level flags, which start clear.
 */
#include "system/sched_level.h"

extern "C" {
RUX_API char inISR = 0;
}

namespace rux {
char g_sched_pollbusy = 0;
}
