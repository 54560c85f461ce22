// Bringing all the program's windows to the front: its top-level windows go above every other
// window of the desktop in their own order, and the uppermost with a menu bar is activated.
#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

#include "platform/display/plat_x11_windows.h"
#include "view/jwind_least.h"
#include "view/windows/rux_toplevel_window.h"

extern "C" void jwind_bringalltofront(void) {
    // The program's windows on the desktop by their X window ids.
    std::unordered_map<unsigned long, juce::Component *> ours;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component *c = desktop.getComponent(i);
        juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
        if (peer && c->isVisible())
            ours.emplace(reinterpret_cast<unsigned long>(peer->getNativeHandle()), c);
    }
    std::vector<unsigned long> order;
    juce::Component *withmenu = nullptr;
    for (unsigned long w : plat::x11_stacking()) {
        auto found = ours.find(w);
        if (found == ours.end()) continue;
        order.push_back(w);
        if (auto *window = dynamic_cast<RuxTopLevelWindow *>(found->second))
            if (window->menuBarInstalled()) withmenu = window;
    }
    if (order.empty()) return;
    plat::x11_raiseall(order);
    if (withmenu) withmenu->toFront(true);
}
