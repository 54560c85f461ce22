// The control object's quitting: the attribute "quitting" and the messages "quit", "quitnow",
// and the clue and jargon messages that start-up and quit send.
#pragma once

#include "rux_types.h"

namespace rux {

// Adds them to the control object's class before it is registered.
void rux_control_addquit(t_class *c);

}  // namespace rux
