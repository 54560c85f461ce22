// The text editor window in its least form: there are no text windows yet, so a text that
// would be shown in one is not shown; the console says so. An editor object made with
// `jed_new` keeps the text given to it.
#pragma once

#include "rux_binbuf.h"
#include "rux_object.h"

extern "C" {
// Opens the file in a new text editor window (not yet: the console says so).
void jed_openfile(const char *name, short path);
// Opens a new text editor window showing the binbuf's text (not yet: the console says so).
void jed_openbinbuf(t_binbuf *b);
// Makes a text editor object (class "jed" in "nobox") for the owner (or null). It answers
// "inserttext" (text, encoding symbol), which appends the text, "paste", which appends the
// clipboard's text (a compressed patcher unwrapped), and the attribute "title"; it keeps the
// text and has no window yet. Freed with freeobject.
t_object *jed_new(t_object *owner, long flags);
}

namespace rux {
// Registers "jed" in "nobox" (once); start-up calls it in its place among the tool classes.
void jed_initclass();
// The text an editor object holds (empty for anything else).
const char *jed_least_text(t_object *editor);
// The editor made last that is still alive, or null.
t_object *jed_least_newest();
}  // namespace rux
