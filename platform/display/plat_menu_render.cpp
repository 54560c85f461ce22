/*
 * Turns menu handles into toolkit popups and bar models, and the toolkit's answers back into
 * command ids. Rendering walks a menu tree, numbers the choosable items from 1 and appends their
 * command ids to a vector. That vector is the way back from a toolkit id, so it must come from the
 * same rendering as the popup. A tracked popup keeps it for one call, while a bar model keeps one
 * per top-level index and refills it whenever that menu is asked for. Live bar models sit in one
 * shared list, through which a changed bar reaches them.
 */
#include "plat_menu_render.h"

#include <algorithm>
#include <cstdlib>

namespace plat {

namespace {

// Holds plain pointers: a model's constructor adds it and its destructor takes it out, so the list
// never outlives its entries.
std::vector<MenuBarModelOf *> &bar_models() {
    static std::vector<MenuBarModelOf *> models;
    return models;
}

// Reads up to the terminating null, so text after an embedded null is not shown.
juce::String from_utf16(const std::u16string &text) {
    using Unit = juce::CharPointer_UTF16::CharType;
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const Unit *>(text.c_str())));
}

// A menu that holds nothing still opens, on one greyed line: the toolkit shows an empty popup
// neither as a submenu (no arrow) nor from a menu bar, whose bar then stays waiting for it.
void add_empty_line(juce::PopupMenu &out) { out.addItem(juce::PopupMenu::Item(kEmptyMenuText).setEnabled(false)); }

// `ids` is shared by the whole tree, while `open` holds only the menus on the path from the root
// to here. The path is popped on the way back, so a submenu shared by two items is rendered under
// both, and only one that would contain itself is cut.
void render(MenuHandle menu, juce::PopupMenu &out, std::vector<uint32_t> &ids, std::vector<MenuHandle> &open) {
    int count = menu_itemcount(menu);
    for (int i = 0; i < count; ++i) {
        MenuItem item;
        if (!menu_getitem(menu, i, &item)) continue;
        if (item.separator) {
            out.addSeparator();
            continue;
        }
        juce::String shortcut;
        juce::PopupMenu::Item shown(menu_displaytext(item.text, &shortcut));
        shown.shortcutKeyDescription = shortcut;
        shown.isEnabled = item.enabled;
        shown.isTicked = item.checked;
        bool opens = item.submenu && menu_isvalid(item.submenu) &&
                     std::find(open.begin(), open.end(), item.submenu) == open.end();
        if (opens) {
            juce::PopupMenu sub;
            open.push_back(item.submenu);
            render(item.submenu, sub, ids, open);
            open.pop_back();
            shown.subMenu = std::make_unique<juce::PopupMenu>(std::move(sub));
        } else {
            // An item whose submenu is gone or already on the path lands here too, as a plain
            // choosable line. The id is taken after the push: the first item gets 1 and its
            // command is ids[0], which leaves 0 free for "nothing chosen".
            ids.push_back(item.id);
            shown.itemID = static_cast<int>(ids.size());
        }
        out.addItem(std::move(shown));
    }
    if (out.getNumItems() == 0) add_empty_line(out);
}

// The desktop component that the word names, or null; the word is compared, never read.
juce::Component *desktop_component(void *window) {
    // Checked before the desktop is asked for, since asking would create it in a process where the
    // toolkit does not run.
    if (!window || !juce::MessageManager::getInstanceWithoutCreating()) return nullptr;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component *c = desktop.getComponent(i);
        auto *peer = c->getPeer();
        if (c == window || (peer && peer->getNativeHandle() == window)) return c;
    }
    return nullptr;
}

// Closes the popup when its owner window goes, as a menu loop ends with its owner.
class OwnerWatch : public juce::ComponentListener {
public:
    explicit OwnerWatch(juce::Component *owner) : owner_(owner) {
        if (owner_) owner_->addComponentListener(this);
    }
    ~OwnerWatch() override {
        if (owner_) owner_->removeComponentListener(this);
    }
    // Forgetting the owner here keeps the destructor from touching a component that is already
    // gone.
    void componentBeingDeleted(juce::Component &owner) override {
        owner.removeComponentListener(this);
        owner_ = nullptr;
        juce::PopupMenu::dismissAllActiveMenus();
    }

private:
    juce::Component *owner_;
};

// Tells of the menu, then of each submenu it holds, depth first (each once). The menu is read
// again after it was told of: the listener may have remade its items.
void announce(MenuHandle menu, const std::function<void(MenuHandle)> &willopen, std::vector<MenuHandle> &seen) {
    // `seen` covers the whole walk, unlike the path kept by render, so a shared submenu is told of
    // once and a loop ends.
    if (!menu_isvalid(menu) || std::find(seen.begin(), seen.end(), menu) != seen.end()) return;
    seen.push_back(menu);
    willopen(menu);
    // The count is asked anew on each pass because the listener may add or remove items; a menu
    // destroyed meanwhile counts -1, which ends the loop.
    for (int i = 0; i < menu_itemcount(menu); ++i) {
        MenuItem item;
        if (menu_getitem(menu, i, &item) && item.submenu) announce(item.submenu, willopen, seen);
    }
}

}  // namespace

// Splits at the first tab, then copies the label while resolving '&'. For example "&Save &&
// Close\tCtrl+S" gives the label "Save & Close" and the shortcut "Ctrl+S".
juce::String menu_displaytext(const std::u16string &text, juce::String *shortcut) {
    juce::String all = from_utf16(text);
    int tab = all.indexOfChar('\t');
    if (shortcut) *shortcut = tab >= 0 ? all.substring(tab + 1) : juce::String();
    juce::String label = tab >= 0 ? all.substring(0, tab) : all;
    juce::String shown;
    for (auto p = label.getCharPointer(); !p.isEmpty();) {
        juce::juce_wchar c = p.getAndAdvance();
        if (c == '&') {
            // An '&' at the very end is dropped as well, since the next character is then the
            // terminator.
            if (*p != '&') continue;  // a mnemonic marker: the toolkit shows none
            ++p;
        }
        shown += juce::String::charToString(c);
    }
    return shown;
}

juce::PopupMenu menu_topopup(MenuHandle menu, std::vector<uint32_t> &ids) {
    juce::PopupMenu out;
    std::vector<MenuHandle> open{menu};
    if (menu_isvalid(menu))
        render(menu, out, ids, open);
    else
        add_empty_line(out);
    return out;
}

bool menu_canshow() {
    // Without a display named, the toolkit would try a default one: a process that has none
    // (a test program that made a window off screen) must not reach for another's.
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    // Looks without creating, so that the question itself does not start the toolkit.
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return false;
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

uint32_t menu_track(MenuHandle menu, int left, int top, void *owner) {
    if (!menu_isvalid(menu) || !menu_canshow()) return 0;
    std::vector<uint32_t> ids;
    juce::PopupMenu popup = menu_topopup(menu, ids);
    if (popup.getNumItems() == 0) return 0;
    auto options = juce::PopupMenu::Options().withTargetScreenArea({left, top, 1, 1});
    juce::Component *window = desktop_component(owner);
    if (window) options = options.withDeletionCheck(*window);
    // Lives across the blocking call below, so an owner deleted while the menu is up dismisses it.
    OwnerWatch watch(window);
    int chosen = popup.showMenu(options);
    // A dismissed menu answers 0, which must be refused before 1 is subtracted for the place in
    // `ids`.
    if (chosen < 1 || static_cast<size_t>(chosen) > ids.size()) return 0;
    return ids[static_cast<size_t>(chosen) - 1];
}

void *window_foreground() {
    if (!juce::MessageManager::getInstanceWithoutCreating()) return nullptr;
    juce::Component *active = juce::TopLevelWindow::getActiveTopLevelWindow();
    // Passing the active window through the lookup yields null when there is none or it is not on
    // the desktop.
    return desktop_component(active);
}

bool window_size(void *window, int *width, int *height) {
    juce::Component *c = desktop_component(window);
    if (!c) return false;
    *width = c->getWidth();
    *height = c->getHeight();
    return true;
}

MenuBarModelOf::MenuBarModelOf(MenuHandle bar, std::function<void(uint32_t)> command,
                               std::function<void(MenuHandle)> willopen)
    : bar_(bar), command_(std::move(command)), willopen_(std::move(willopen)) {
    bar_models().push_back(this);
}

MenuBarModelOf::~MenuBarModelOf() {
    auto &models = bar_models();
    models.erase(std::remove(models.begin(), models.end(), this), models.end());
}

juce::StringArray MenuBarModelOf::getMenuBarNames() {
    juce::StringArray names;
    int count = menu_itemcount(bar_);
    for (int i = 0; i < count; ++i) {
        MenuItem item;
        // Separators and unreadable items keep an empty name instead of being skipped: the toolkit
        // hands positions in this list back as item indexes of the bar.
        names.add(menu_getitem(bar_, i, &item) && !item.separator ? menu_displaytext(item.text) : juce::String());
    }
    return names;
}

// Translates through the ids of the menu last opened. Unknown ids become 0, which is remembered
// but not reported, so leaving an item and coming back to it is heard again: 5, 0, 5 reports 5
// twice.
void MenuBarModelOf::itemHighlighted(int toolkit_id) {
    auto it = ids_.find(open_);
    uint32_t id = 0;
    if (it != ids_.end() && toolkit_id >= 1 && static_cast<size_t>(toolkit_id) <= it->second.size())
        id = it->second[static_cast<size_t>(toolkit_id) - 1];
    if (id == lastHighlighted_) return;
    lastHighlighted_ = id;
    if (id && highlighted_) highlighted_(id);
}

juce::PopupMenu MenuBarModelOf::getMenuForIndex(int index, const juce::String &) {
    // Emptied before rendering, because toolkit ids count from the start of this vector.
    std::vector<uint32_t> &ids = ids_[index];
    ids.clear();
    open_ = index;
    lastHighlighted_ = 0;
    MenuItem item;
    // A null handle renders as the greyed line, so an item without a submenu still opens
    // something.
    if (!menu_getitem(bar_, index, &item) || item.separator || !item.submenu) return menu_topopup(nullptr, ids);
    // Must come before the rendering below, which reads the items the listener has just updated.
    if (willopen_) {
        std::vector<MenuHandle> seen;
        announce(item.submenu, willopen_, seen);
    }
    juce::PopupMenu popup = menu_topopup(item.submenu, ids);
    if (look_) popup.setLookAndFeel(look_);
    return popup;
}

void MenuBarModelOf::menuItemSelected(int toolkit_id, int index) {
    auto it = ids_.find(index);
    // The lookup uses the ids of the last rendering, not the menu's present items, so a choice
    // keeps the command it was shown with.
    if (it == ids_.end() || toolkit_id < 1 || static_cast<size_t>(toolkit_id) > it->second.size()) return;
    uint32_t id = it->second[static_cast<size_t>(toolkit_id) - 1];
    if (id != 0 && command_) command_(id);
}

void menu_drawbar(MenuHandle bar) {
    for (MenuBarModelOf *model : bar_models())
        if (model->bar() == bar) model->menuItemsChanged();
}

}  // namespace plat
