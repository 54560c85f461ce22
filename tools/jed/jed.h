// The text editor window: a "jed" object (class "jed" in "nobox") owns a window container
// ("jwind") that shows a find bar above a multi-line text editor. It keeps its text in UTF-8,
// opens files as UTF-8 when they are valid UTF-8 and as Mac Roman otherwise, and saves with CR LF
// line ends. Main thread only; the editor's components need the toolkit's message manager.
#pragma once

#include <string>

#include "rux_binbuf.h"
#include "rux_object.h"

extern "C" {
// A new editor for the owner (or null): shown unless bit 0 of the flags is set. Null, with the
// error on the console, when the toolkit is not running on this thread.
t_object *jed_new(t_object *owner, long flags);
// The open dialog for text, patcher and binary patcher files; the chosen one opens as text.
void jed_openwithdialog(void);
// Opens the file of the folder in a new shown editor; a file that cannot be read opens nothing.
void jed_openfile(const char *name, short path);
// A new shown editor holding the binbuf's text form.
void jed_openbinbuf(t_binbuf *b);
}

namespace rux {
// Registers "jed" in "nobox" and its two preferences (once).
void jed_initclass();
// The editor's text in UTF-8 (empty for anything that is no editor).
std::string jed_text(t_object *editor);
// The editor made last that is still alive, or null.
t_object *jed_newest();
// Names on the console each editor whose changes were not saved and marks it clean, for a quit
// that asks nobody (a signal, or no display); answers how many there were.
long jed_postunsaved();
// Searches the editor's text for the find bar's text from its caret, forward or backward, as
// the find bar's buttons do; true when a match was selected.
bool jed_find(t_object *editor, bool forward);
}  // namespace rux
