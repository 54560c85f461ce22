/*
 * Sends the hide or show request for the root window and flushes it, since Xlib would otherwise
 * hold it in its buffer.
 */
#include "plat_x11_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "plat_x11_display.h"

namespace plat {

bool x11_showcursor(bool show) {
    Display *d = x11_display();
    int event = 0, error = 0;
    if (!d || !XFixesQueryExtension(d, &event, &error)) return false;
    if (show) XFixesShowCursor(d, DefaultRootWindow(d));
    else XFixesHideCursor(d, DefaultRootWindow(d));
    XFlush(d);
    return true;
}

}  // namespace plat
