// The window patchers of the service windows (the console, the clue window): a patcher of the
// "nobox" namespace made from a line of patcher attributes ("@defrect ... @title ..."), locked
// and without scroll bars. A line that gives an empty toolbar id ("@toolbarid \"\"") makes a
// window without a toolbar; one that names no toolbar id gets the document toolbar.
#pragma once

#include "rux_object.h"
#include "rux_symbol.h"

namespace rux {

// The new patcher, or null when it could not be made.
t_object *service_patcher_new(const char *attributes);
// The font of the service windows: the control object's "system_fontname", else Arial.
t_symbol *service_fontname();

}  // namespace rux
