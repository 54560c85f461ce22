// The console window, in the least form until it has a window: the console posts to standard
// output, and showing the window makes the console object (once) and counts the requests.
#pragma once

#include "rux_types.h"

extern "C" {
// Opens the console window, making it on first use.
void jruxwindow_show(void);
}

namespace rux {
// How many times the console window was asked to show.
long jruxwindow_showcount();
// The console object, or null while the console window was never opened.
t_object *jruxwindow_get();
// The console's column widths (read from "ruxwindow.ruxpref" when it was made), or null.
t_dictionary *jruxwindow_getcolumnwidths();
// Frees the console object and forgets it.
void jruxwindow_release();
}  // namespace rux
