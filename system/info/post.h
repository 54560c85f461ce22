// Posting internals shared with the console and the control object.
#pragma once

#include "rux_types.h"

namespace rux {

// The mirror-to-console flag (control object's "setmirrortoconsole"): while it is on, every
// console line is also written to the debugger output.
void post_setmirrortoconsole(bool on);
bool post_mirrortoconsole();

}  // namespace rux

extern "C" {
// Internal: a warning or a bug report without an object.
void post_warning(const char *fmt, ...) RUX_PRINTF(1, 2);
void post_bug(const char *fmt, ...) RUX_PRINTF(1, 2);
}
