// The text editor window in its least form: there are no text windows yet, so a text that
// would be shown in one is not shown; the console says so.
#pragma once

#include "rux_binbuf.h"

extern "C" {
// Opens the file in a new text editor window (not yet: the console says so).
void jed_openfile(const char *name, short path);
// Opens a new text editor window showing the binbuf's text (not yet: the console says so).
void jed_openbinbuf(t_binbuf *b);
}
