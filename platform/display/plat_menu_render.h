// Native menus shown through the toolkit: a menu becomes a PopupMenu, a menu bar the model of
// a MenuBarComponent. The toolkit shows no mnemonics: a single '&' is dropped and "&&" shows
// one '&'; text after a tab is shown as the item's key shortcut. Main (message) thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "plat_menu.h"

namespace plat {

// The one greyed line a menu without items shows.
inline constexpr const char *kEmptyMenuText = "(empty)";

// The item text as the toolkit shows it; the shortcut part goes to *shortcut when given.
juce::String menu_displaytext(const std::u16string &text, juce::String *shortcut = nullptr);

// The toolkit's popup for the menu. Every choosable item gets the toolkit id 1 + its place in
// `ids`, where its command id is kept. Submenus are rendered within (a loop is cut off);
// destroyed submenus are left out. A menu (or submenu) without items shows one greyed line.
juce::PopupMenu menu_topopup(MenuHandle menu, std::vector<uint32_t> &ids);

// True when menus can be shown: the toolkit runs on this thread and a display exists.
bool menu_canshow();

// Shows the menu with its top-left corner at the screen point and waits for the choice.
// Answers the chosen item's command id, 0 when the menu is dismissed or cannot be shown. The
// owner is a native window (a desktop component or its native handle) or null: when it closes, the menu goes.
// While the menu is up, modifier keys alone (Alt held when it opened, or pressed again) neither
// close it nor reach it; only the toolkit's own menu keys act on it.
uint32_t menu_track(MenuHandle menu, int left, int top, void *owner);

// The window that has the focus (a desktop component), or null.
void *window_foreground();
// The size of a native window; false when the word names no window on the desktop.
bool window_size(void *window, int *width, int *height);

// The model behind a window's menu bar: one top-level menu per item of the bar, each showing
// the item's submenu. A chosen item hands its command id to `command`. Before a menu of the bar
// is rendered, `willopen` (when given) hears of it and then of each of its submenus, depth
// first, so that their items can be brought up to date.
class MenuBarModelOf : public juce::MenuBarModel {
public:
    MenuBarModelOf(MenuHandle bar, std::function<void(uint32_t)> command,
                   std::function<void(MenuHandle)> willopen = nullptr);
    ~MenuBarModelOf() override;

    MenuHandle bar() const { return bar_; }

    // The item of the menu last opened that is highlighted now (its toolkit id, 0 for none, as
    // the look-and-feel draws it): `highlighted` (when given) hears the item's command id once
    // per change of item.
    void itemHighlighted(int toolkit_id);
    void setHighlightListener(std::function<void(uint32_t)> highlighted) { highlighted_ = std::move(highlighted); }
    // The look-and-feel the bar's menus are drawn with (null: the toolkit's choice).
    void setPopupLook(juce::LookAndFeel *look) { look_ = look; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String &name) override;
    void menuItemSelected(int toolkit_id, int index) override;

private:
    MenuHandle bar_;
    std::function<void(uint32_t)> command_;
    std::function<void(MenuHandle)> willopen_;
    std::function<void(uint32_t)> highlighted_;
    juce::LookAndFeel *look_ = nullptr;
    int open_ = -1;
    uint32_t lastHighlighted_ = 0;
    std::map<int, std::vector<uint32_t>> ids_;  // per top-level menu, as last rendered
};

// Redraws every window bar that shows the menu (the bar's models announce the change).
void menu_drawbar(MenuHandle bar);

}  // namespace plat
