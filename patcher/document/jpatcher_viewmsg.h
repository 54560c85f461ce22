// The patcher's messages to its views and about its window.
#pragma once

#include "jpatcher.h"

namespace rux {

// A new empty document named "Untitled" and a running number, unlocked and shown.
t_jpatcher *jpatcher_untitled();
// What the first-view search asks of a view.
enum {
    JPATCHER_VIEW_VISIBLE = 1,  // the view is visible
    JPATCHER_VIEW_INWINDOW = 2, // its holder is a window container ("jwind")
    JPATCHER_VIEW_UPWARDS = 4,  // without one here, look in the parent patchers
};
// The first view of the patcher (in view order) that is all the flags ask; null when none.
t_object *jpatcher_firstviewofkind(t_jpatcher *x, long flags);
// "view", "brgb", "brgba", "setbglock", "snaptogrid_notify", "grabfocus", "fullscreen",
// "topmost", "ownervis".
void jpatcher_addviewmsgmethods(t_class *c);

}  // namespace rux
