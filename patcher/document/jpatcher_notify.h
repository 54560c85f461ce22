// How the patcher tells its views what changed: deferred "patchernotify", "boxnotify" and
// "linenotify" messages to every view, so that changes made off the main thread reach the
// views in the next tick. Views never poll the patcher.
#pragma once

#include "jpatcher.h"

namespace rux {

// Every view hears "patchernotify" with the event and its argument.
void jpatcher_notifyviews(t_jpatcher *x, t_symbol *event, void *arg);
// Every view hears "linenotify" with the event and the cord.
void jpatcher_notifyviews_line(t_jpatcher *x, t_symbol *event, t_object *cord);
// A box's deferred notification: the patcher's box-change handler runs on the main thread.
// `box` is a box's header; its patcher is read from the header itself when the handler runs.
void jbox_notify_deferred(t_object *box, t_symbol *name);
// The same, given the box.
void jbox_notify_deferred_box(t_jbox *box, t_symbol *name);
// A box that goes away off the main thread leaves the name table at once, and the patcher's
// clients hear its name go in the next tick, told by the name itself: the box is gone by then.
// On the main thread the box's own "free" notification does this while the box still exists.
void jpatcher_boxfreeing(t_jpatcher *x, t_jbox *b);
// Removes the global patcher name of a patcher that goes away.
void jpatcher_forgetglobalname(t_jpatcher *x);

}  // namespace rux
