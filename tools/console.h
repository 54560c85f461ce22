// The console's intake: `object_poststring`, through which every posted line passes, from any
// thread. Until the console is first shown, posted lines wait in order in the pending list (the
// newest 10,000; the console takes them over when it is shown); afterwards they go into the
// console's ring (tools/console/). Every finished line is also echoed to standard output on the
// posting thread, built from the flags as the console builds its rows and headed by the post
// name, so that lines the ring drops and lines of a program without a window still appear.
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
// The echo of finished lines to standard output (on at start; tests and fuzz targets turn it
// off).
void console_setecho(bool on);
bool console_echo();

// The name under which an object's posts appear: its answer to "postname" when not empty, else
// its class name; the empty symbol for null, for a pointer that is no live object, and for
// posts made while the same thread is asking an object for its post name (a "postname" method
// that posts would otherwise ask again without end).
t_symbol *object_getpostname(t_object *x);
// The post name as rows show it: the patcher class "jpatcher" shows as "patcher".
t_symbol *console_shownname(t_symbol *postname);

// The length of a posted text as the console keeps it: at most a row's 2,049 bytes, cut on a
// whole UTF-8 character.
size_t console_textlength(const char *text);

}  // namespace rux
