// The text editor window in its least form: there are no text windows yet, so a text that
// would be shown in one is not shown; the console says so. An editor object ("jed" in "nobox")
// still exists and keeps its text, so what is sent to it is not lost.
#pragma once

#include "rux_binbuf.h"
#include "rux_object.h"

extern "C" {
// Opens the file in a new text editor window (not yet: the console says so).
void jed_openfile(const char *name, short path);
// Opens a new text editor window showing the binbuf's text (not yet: the console says so).
void jed_openbinbuf(t_binbuf *b);
// A new editor (owner or null, flags). It answers "title" (an attribute), "inserttext" (text)
// and "paste" (the clipboard's text, a compressed patcher unwrapped). Free it with object_free.
t_object *jed_new(t_object *owner, long flags);
}

namespace rux {
// The editor's text (empty for anything that is not an editor).
const char *jed_least_text(t_object *x);
// The editor made last that is still alive, or null.
t_object *jed_least_newest();
}  // namespace rux
