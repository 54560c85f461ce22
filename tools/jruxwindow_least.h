// The console window, in the least form until it has a window: the console posts to standard
// output, and showing the window only counts the requests.
#pragma once

extern "C" {
// Opens the console window, making it on first use.
void jruxwindow_show(void);
}

namespace rux {
// How many times the console window was asked to show.
long jruxwindow_showcount();
}  // namespace rux
