// The test display has no window manager: the window-state properties one would keep are
// missing, and the toolkit's queries of them come back as errors, harmless here. Xlib's own
// handler would end the program on the first.
#include <X11/Xlib.h>

namespace {
const bool g_quiet_x_errors = [] {
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    return true;
}();
}  // namespace
