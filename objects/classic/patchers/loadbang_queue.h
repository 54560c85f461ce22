// What the loader asks of the loadbang queue.
#pragma once

#include "rux_types.h"

namespace rux {
// Whether loadbang_dequeue is running.
bool loadbang_dequeuing();
// Empties the queue without sending anything.
void loadbang_clearqueue();
// The objects queued, the object queued last first.
long loadbang_queuesize();
}  // namespace rux
