// The console's intake. Until the console window exists, posted lines are kept in order in the
// pending list (which the window takes over when it is made; at most 10,000, the oldest are
// dropped first) and each finished line is echoed to standard output.
#pragma once

#include <string>
#include <vector>

#include "rux_types.h"

namespace rux {

struct PendingPost {
    t_object *object;
    int kind;
    int flags;
    std::string text;
};

// A copy of the pending list, oldest first.
std::vector<PendingPost> console_pending();
void console_pending_clear();
// Echo of finished lines to standard output (on at start).
void console_setecho(bool on);

}  // namespace rux
