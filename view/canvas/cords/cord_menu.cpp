/*
 * Builds the menu of a cord, shows it and carries out the choice. showCordMenu fills a popup from
 * cordmenu_items, waits for it and passes the chosen id to cordmenu_choose, which messages the
 * cord or calls the function that shows the window. The items depend on whether the cord has a
 * wiretap when the menu opens. Other code can run during the wait, so canvas, patcher and cord are
 * checked again before the choice is used.
 */
#include "cord_menu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_attr.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_component.h"

namespace rux {

namespace {

// The ids start at 1 because PopupMenu returns 0 when nothing is chosen.
enum : int { kWatch = 1, kBreak = 2, kRemove = 3, kShowWindow = 4 };

}  // namespace

std::vector<CordMenuItem> cordmenu_items(t_object *cord) {
    if (!cord) return {};
    if (object_attr_getobj(cord, gensym("wiretap")))
        return {{kRemove, "Remove Watchpoint"}, {kShowWindow, "Show Watchpoints"}};
    return {{kWatch, "Add Watchpoint"}, {kBreak, "Add Breakpoint"}, {kShowWindow, "Show Watchpoints"}};
}

void cordmenu_choose(t_object *cord, int id) {
    if (!cord) return;
    switch (id) {
        // A new watchpoint takes the lowest free number.
        case kWatch:
        case kBreak:
            object_method(cord, gensym("addwiretap"), reinterpret_cast<void *>(0L),
                          reinterpret_cast<void *>(static_cast<long>(id == kWatch ? 1 : 2)));
            break;
        case kRemove: object_method(cord, gensym("removewiretap")); break;
        case kShowWindow:
            if (auto show = reinterpret_cast<void (*)()>(gensym("tapcontroller_show")->thing)) show();
            break;
        default: break;
    }
}

}  // namespace rux

void PatcherComponent::showCordMenu(t_object *cord, juce::Point<int> screenPoint) {
    if (!cord || isLocked()) return;
    juce::PopupMenu menu;
    for (const rux::CordMenuItem &item : rux::cordmenu_items(cord)) menu.addItem(item.id, item.text);
    juce::Component::SafePointer<juce::Component> alive(this);
    const int chosen =
        menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea({screenPoint.x, screenPoint.y, 1, 1}));
    // The cord may have gone while the menu was up.
    if (!alive || chosen <= 0 || !patcher) return;
    // The class is compared as well, since another object may by now live at the cord's address.
    if (!rux_object_isalive(cord) || object_classname(cord) != gensym("jpatchline")) return;
    rux::cordmenu_choose(cord, chosen);
}
