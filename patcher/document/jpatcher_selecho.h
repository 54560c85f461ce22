// The patcher's "notify" method (object defaults, inspector edits, and the selection echo
// between its views) and its "select" message.
#pragma once

#include "jpatcher.h"

namespace rux {

// "defaultvaluechanged": the patcher and its boxes of the named class take the new default
// where they hold the old one; "inspectorchange": the patcher becomes dirty; from one of two or
// more views: "attr_modified" of "selectedboxes" (not while a view drags), "enddrag" and
// "startmoveboxes" tinge the selection in the unlocked views of the other mode, "startdrag"
// holds the echo, "endmoveboxes" fades the tinges kept since "startmoveboxes".
void *jpatcher_notifymethod(t_jpatcher *x, t_symbol *s, t_symbol *msg, void *sender, void *data);
// Adds "select" (deferred low: the active window's owner showing this patcher is sent "select").
void jpatcher_addselectmethods(t_class *c);

}  // namespace rux
