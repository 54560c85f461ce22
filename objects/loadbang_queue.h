// The loadbang queue's state that the loader reads.
#pragma once

#include "rux_loadbang.h"

namespace rux {

// True while loadbang_dequeue runs.
bool loadbang_dequeuing();
// Forgets the queued objects (the loader does this before a top-level load).
void loadbang_clearqueue();
// The object queued last, or null.
t_object *loadbang_queuehead();

}  // namespace rux
