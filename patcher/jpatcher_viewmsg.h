// The patcher's messages to its views and about its window.
#pragma once

#include "patcher/jpatcher.h"

namespace rux {

// A new empty document named "Untitled" and a running number, unlocked and shown.
t_jpatcher *jpatcher_untitled();
// "view", "brgb", "brgba", "setbglock", "snaptogrid_notify", "grabfocus", "fullscreen",
// "topmost", "ownervis".
void jpatcher_addviewmsgmethods(t_class *c);

}  // namespace rux
