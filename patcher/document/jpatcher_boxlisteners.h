// The objects that hear the mouse enter, move over and leave any box of a patcher in any view.
#pragma once

#include "jpatcher.h"

namespace rux {

// Adds an object to the box listeners (once); the list is made on the first.
void jpatcher_addboxlistener(t_jpatcher *x, t_object *listener);
// Removes it; the list goes with its last member.
void jpatcher_removeboxlistener(t_jpatcher *x, t_object *listener);
// Sends every listener the message ("boxmouseenter", "boxmousemove", "boxmouseleave") with the
// box as its one argument.
void jpatcher_tellboxlisteners(t_jpatcher *x, t_symbol *message, t_object *box);

}  // namespace rux
