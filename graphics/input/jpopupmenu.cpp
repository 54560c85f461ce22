// Popup menus built item by item and shown modally at a screen point or by a box, with the
// highlighted item reported to one process-wide listener while a menu is open.
#include "graphics/input/jpopupmenu.h"

#include "graphics/text/jfont.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/input/jview_services.h"
#include "platform/plat_text.h"

namespace {

// The one listener of every menu: hands highlights to the callback its user set.
struct JPopupMenuListener : PopupMenuListener {
    t_jpopupmenu_highlightfun fun = nullptr;
    void *arg = nullptr;

    void itemHighlighted(const void *, const juce::String &text, int id, bool enabled, bool ticked,
                         bool separator) override {
        if (fun) fun(arg, text.toRawUTF8(), id, enabled, ticked, separator);
    }
};

JPopupMenuListener *g_shared = nullptr;

JPopupMenuListener &listener() {
    static JPopupMenuListener shared;
    g_shared = &shared;
    return shared;
}

// The menu on the screen, whose listeners hear its highlights.
t_jpopupmenu *g_showing = nullptr;

void report(const juce::String &text, int id, bool enabled, bool ticked, bool separator) {
    if (g_showing) g_showing->listeners.notifyItemHighlighted(g_showing, text, id, enabled, ticked, separator);
}

// Polls the listeners of the open menu on every tick.
struct ListenerPoll : juce::Timer {
    explicit ListenerPoll(t_jpopupmenu *menu) : menu(menu) { startTimer(50); }
    ~ListenerPoll() override { stopTimer(); }
    void timerCallback() override { menu->listeners.pollListeners(menu); }
    t_jpopupmenu *menu;
};

// The item last reported as highlighted. A highlighted item drawn plain may only mean that
// another one is drawn highlighted later in the same paint, so "none" is reported after the
// paint, when nothing took its place.
struct Highlight {
    bool any = false;
    int id = 0;
    juce::String text;
    uint32_t pending = 0;  // the number of a queued "none" check, 0 when none is queued
    uint32_t serial = 0;
};

Highlight g_highlight;

void highlight_reset() {
    g_highlight.any = false;
    g_highlight.id = 0;
    g_highlight.text.clear();
    g_highlight.pending = 0;
}

void highlight_drawn(const juce::PopupMenu::Item &item, bool highlighted) {
    Highlight &h = g_highlight;
    const bool same = h.any && h.id == item.itemID && h.text == item.text;
    if (highlighted) {
        h.pending = 0;
        if (same) return;
        h.any = true;
        h.id = item.itemID;
        h.text = item.text;
        report(item.text, item.itemID, item.isEnabled, item.isTicked, item.isSeparator);
    } else if (same && h.pending == 0) {
        const uint32_t check = ++h.serial;
        h.pending = check;
        juce::MessageManager::callAsync([check] {
            if (g_highlight.pending != check) return;
            highlight_reset();
            report({}, 0, false, false, false);
        });
    }
}

// The look of menus that have no colours or font of their own.
JPopupMenuHighlightLookAndFeel &plain_lookandfeel() {
    static JPopupMenuHighlightLookAndFeel plain;
    return plain;
}

JPopupMenuLookAndFeel &lookandfeel(t_jpopupmenu *m) {
    if (!m->lookandfeel) {
        m->lookandfeel = std::make_shared<JPopupMenuLookAndFeel>();
        m->menu.setLookAndFeel(m->lookandfeel.get());
    }
    return *m->lookandfeel;
}

// Shows the menu modally; 0 when it was dismissed, and at once without a display.
int show(t_jpopupmenu *m, const juce::PopupMenu::Options &options) {
    if (!m || !rux::graphics::have_display()) return 0;
    highlight_reset();
    if (!m->lookandfeel) m->menu.setLookAndFeel(&plain_lookandfeel());
    t_jpopupmenu *outer = g_showing;
    g_showing = m;
    int chosen = 0;
    {
        ListenerPoll poll(m);
        chosen = m->menu.showMenu(options);
    }
    g_showing = outer;
    if (!m->lookandfeel) m->menu.setLookAndFeel(nullptr);
    return chosen;
}

// The box's rectangle in the view, placed on the screen.
juce::Rectangle<int> box_on_screen(t_object *box, t_object *view) {
    const t_rect r = rux::graphics::box_rect(box, view);
    const juce::Point<int> corner = rux::graphics::canvas_to_screen(view, r.x, r.y);
    return {corner.x, corner.y, static_cast<int>(r.width), static_cast<int>(r.height)};
}

}  // namespace

void JPopupMenuHighlightLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area,
                                                                  bool highlighted, const juce::PopupMenu::Item &item,
                                                                  const juce::PopupMenu::Options &options) {
    highlight_drawn(item, highlighted);
    juce::LookAndFeel_V1::drawPopupMenuItemWithOptions(g, area, highlighted, item, options);
}

JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : font(juce::LookAndFeel::getDefaultLookAndFeel().getPopupMenuFont()) {}

void jpopupmenu_addlistener(t_jpopupmenu *menu) {
    // Only a listener that has been made is added.
    if (menu && g_shared) menu->listeners.add(g_shared);
}

void jpopupmenu_removelistener(t_jpopupmenu *menu) {
    if (menu && g_shared) menu->listeners.remove(g_shared);
}

void jpopupmenu_sethighlightcallback(t_jpopupmenu_highlightfun fun, void *arg) {
    listener().fun = fun;
    listener().arg = arg;
}

extern "C" {

RUX_API t_jpopupmenu *jpopupmenu_create(void) {
    listener();
    auto *menu = new t_jpopupmenu;
    jpopupmenu_addlistener(menu);
    return menu;
}

RUX_API void jpopupmenu_destroy(t_jpopupmenu *menu) {
    if (!menu) return;
    menu->menu = juce::PopupMenu();  // the items go before the look-and-feels they refer to
    delete menu;
}

RUX_API void jpopupmenu_clear(t_jpopupmenu *menu) { menu->menu.clear(); }

RUX_API void jpopupmenu_additem(t_jpopupmenu *menu, int itemid, const char *utf8text, t_jrgba *textcolor,
                                int checked, int disabled, t_jsurface *icon) {
    juce::PopupMenu::Item item;
    item.itemID = itemid;
    item.text = plat::juce_text(utf8text ? utf8text : "");
    item.isEnabled = disabled == 0;
    item.isTicked = checked != 0;
    if (textcolor) item.colour = jrgba_to_colour(textcolor);
    if (icon && icon->image.isValid()) {
        auto picture = std::make_unique<juce::DrawableImage>();
        picture->setImage(icon->image);
        item.image = std::move(picture);
    }
    menu->menu.addItem(std::move(item));
}

RUX_API void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *utf8name, t_jpopupmenu *submenu, int disabled) {
    if (!submenu) return;
    // An empty sub-menu is never active.
    const bool active = disabled == 0 && submenu->menu.getNumItems() > 0;
    menu->menu.addSubMenu(plat::juce_text(utf8name ? utf8name : ""), submenu->menu, active);
    if (submenu->lookandfeel) menu->submenu_lookandfeels.push_back(submenu->lookandfeel);
    for (const auto &kept : submenu->submenu_lookandfeels) menu->submenu_lookandfeels.push_back(kept);
}

RUX_API void jpopupmenu_addseperator(t_jpopupmenu *menu) { menu->menu.addSeparator(); }

RUX_API void jpopupmenu_setcolors(t_jpopupmenu *menu, t_jrgba text, t_jrgba bg, t_jrgba highlightedtext,
                                  t_jrgba highlightedbg) {
    JPopupMenuLookAndFeel &laf = lookandfeel(menu);
    laf.setColour(juce::PopupMenu::textColourId, jrgba_to_colour(&text));
    laf.setColour(juce::PopupMenu::backgroundColourId, jrgba_to_colour(&bg));
    laf.setColour(juce::PopupMenu::highlightedTextColourId, jrgba_to_colour(&highlightedtext));
    laf.setColour(juce::PopupMenu::highlightedBackgroundColourId, jrgba_to_colour(&highlightedbg));
}

void jpopupmenu_setheadercolor(t_jpopupmenu *menu, t_jrgba color) {
    lookandfeel(menu).setColour(juce::PopupMenu::headerTextColourId, jrgba_to_colour(&color));
}

void jpopupmenu_addheader(t_jpopupmenu *menu, const char *utf8text) {
    if (menu) menu->menu.addSectionHeader(plat::juce_text(utf8text ? utf8text : ""));
}

RUX_API void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font) {
    JPopupMenuLookAndFeel &laf = lookandfeel(menu);
    if (font) laf.font = rux::graphics::font_of(font);
}

RUX_API int jpopupmenu_popup(t_jpopupmenu *menu, t_pt screen, int defitemid) {
    const juce::Rectangle<int> point(static_cast<int>(screen.x), static_cast<int>(screen.y), 1, 1);
    return show(menu, juce::PopupMenu::Options().withTargetScreenArea(point).withItemThatMustBeVisible(defitemid));
}

RUX_API int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, t_object *box, t_object *view, int defitemid) {
    if (!rux::graphics::have_display()) return 0;
    return show(menu, juce::PopupMenu::Options()
                          .withTargetScreenArea(box_on_screen(box, view))
                          .withItemThatMustBeVisible(defitemid));
}

int jpopupmenu_popup_atbox(t_object *view, t_jpopupmenu *menu, t_object *box) {
    if (!rux::graphics::have_display()) return 0;
    juce::Rectangle<int> area = box_on_screen(box, view);
    // The band from the box's corner down to the bottom of the work area it lies in.
    if (const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(area.getPosition()))
        area.setHeight(display->userArea.getBottom() - area.getY());
    return show(menu, juce::PopupMenu::Options().withTargetScreenArea(area));
}

}  // extern "C"
