#include "view/windows/native_hooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace rux {

namespace {
bool g_active = false;
}  // namespace

void jwind_applicationactivated(bool active) {
    if (active == g_active) return;
    g_active = active;
    // The window list is newest first; walking it from the end keeps the floating windows'
    // order, the newest ending uppermost.
    const std::vector<t_jwind *> &all = jwind_all();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (RuxTopLevelWindow *w = (*it)->window)
            if (w->isFloating()) w->setTopmost(active);
}

bool jwind_applicationactive() { return g_active; }

bool jwind_anywindowactive() { return juce::TopLevelWindow::getActiveTopLevelWindow() != nullptr; }

}  // namespace rux
