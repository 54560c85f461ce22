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
// Echo of finished lines to standard output (on at start). A line posted by an object is
// headed with the object's post name and ": ", as the console window's copied rows read.
void console_setecho(bool on);

// The name under which an object's posts appear: its answer to "postname" when not empty, else
// its class name; the empty symbol for null or a pointer that is no live object.
t_symbol *object_getpostname(t_object *x);

}  // namespace rux
