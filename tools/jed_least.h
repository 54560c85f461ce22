// The text editor window in its least form: there are no text windows yet, so a text that
// would be shown in one is not shown.
#pragma once

#include "rux_binbuf.h"

extern "C" {
// Opens the file in a new text editor window (not yet: nothing happens).
void jed_openfile(const char *name, short path);
// Opens a new text editor window showing the binbuf's text (not yet: nothing happens).
void jed_openbinbuf(t_binbuf *b);
}
