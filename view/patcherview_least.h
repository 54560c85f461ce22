// The patcher view in its least form: it joins its patcher's views, opens no window, and keeps
// every notification and window message it hears, so that what the patcher tells its views can
// be followed without a display.
#pragma once

#include <string>
#include <vector>

#include "rux_jgraphics.h"
#include "rux_object.h"

namespace rux {
// Registers "patcherview" in "nobox" (once).
void patcherview_initclass();
// What the view heard, in order: "patchernotify <event>", "boxnotify <event>", "linenotify
// <event>", "window <atoms>", "tinge <box ids>", "fadetinge"; null for an object that is no
// "patcherview". The view answers "selectedboxes" and announces changes of it to its patcher.
const std::vector<std::string> *patcherview_heard(t_object *view);
// How often the view's find ran (it runs once a tick after "updatefind" or a box coming or going).
long patcherview_findupdates(t_object *view);
// The view's graphics context field; null for an object that is no "patcherview".
t_jgraphics **patcherview_jgraphics_slot(t_object *view);
}  // namespace rux
