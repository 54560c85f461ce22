/*
 * Keeps a process-wide show count and calls the display only when the count crosses between -1 and
 * 0. A mutex covers both the count and the replaceable backend.
 */
#include "matrix/platform/pxm_plat_cursor.h"

#include <mutex>

#include "matrix/platform/pxm_plat_x11.h"

namespace pxm::plat {

namespace {

std::mutex g_lock;
void (*g_backend)(bool) = nullptr;
int g_showcount = 0;

// The display's side: the pointer is hidden while the count is below 0.
void display_show(bool show) {
    const bool was_shown = g_showcount >= 0;
    // The count moves even without a display. After two hides it is -2, so one show gives -1 and
    // the pointer stays hidden.
    g_showcount += show ? 1 : -1;
    const bool shown = g_showcount >= 0;
    Display *d = x11_display();
    const X11 *x = x11();
    // A display exists only if the X calls were loaded, so testing d first also guards the use of
    // x.
    if (was_shown == shown || !d || !x->HideCursor || !x->ShowCursor) return;
    if (shown) x->ShowCursor(d, DefaultRootWindow(d));
    else x->HideCursor(d, DefaultRootWindow(d));
    x->Flush(d);
}

}  // namespace

void cursor_show(bool show) {
    // The backend runs with the lock held, so it must not call back into this pair of functions.
    std::lock_guard<std::mutex> lock(g_lock);
    (g_backend ? g_backend : display_show)(show);
}

void cursor_set_backend(void (*show)(bool)) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_backend = show;
}

}  // namespace pxm::plat
