// The one-row fit of a document window's own menu bar, as the platform's menu layer asks for it.
#include "view/jwind_least.h"

#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

extern "C" void jwind_fitmenubar(void *window, long width, long height) {
    if (!window) return;
    for (rux::t_jwind *x : rux::jwind_all())
        if (x->window && x->window->menuBarWindow() == window) {
            x->window->fitMenuBar(static_cast<int>(width), static_cast<int>(height));
            return;
        }
}
