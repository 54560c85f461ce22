// Popup menus: the record, the look-and-feel that carries a menu's colours and font and reports
// the highlighted item, and the one listener that hands highlights to a callback.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "rux_jpopupmenu.h"
#include "view/toolkit/popupmenu_listeners.h"

// Called with (argument, item text, item id, enabled, ticked, separator) for each item that
// becomes highlighted, and with an empty text and id 0 when none is highlighted any more.
typedef void (*t_jpopupmenu_highlightfun)(void *arg, const char *text, int id, char enabled, char ticked,
                                          char separator);

// The look-and-feel of the program's popup menus: the toolkit's old-school look, reporting every
// change of the highlighted item to the shared listener (the toolkit's menus have no listeners
// of their own).
class JPopupMenuHighlightLookAndFeel : public juce::LookAndFeel_V1 {
public:
    void drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area, bool highlighted,
                                      const juce::PopupMenu::Item &item,
                                      const juce::PopupMenu::Options &options) override;
};

// A menu's own look-and-feel, made by the first colour or font call: the colours live under the
// toolkit's popup menu colour ids, and the font answers the popup menu font query.
class JPopupMenuLookAndFeel : public JPopupMenuHighlightLookAndFeel {
public:
    JPopupMenuLookAndFeel();
    juce::Font getPopupMenuFont() override { return font; }

    juce::Font font;
};

struct t_jpopupmenu {
    juce::PopupMenu menu;
    PopupMenuListeners listeners;  // told of the highlighted item while the menu is open
    std::shared_ptr<JPopupMenuLookAndFeel> lookandfeel;  // none until a colour or font is set
    // The look-and-feels of the sub-menus copied into this one: they outlive the copies.
    std::vector<std::shared_ptr<JPopupMenuLookAndFeel>> submenu_lookandfeels;
};

// The callback of the shared listener; callers set it right before showing a menu and clear it
// (null) right after.
void jpopupmenu_sethighlightcallback(t_jpopupmenu_highlightfun fun, void *arg);

// Adds the shared listener to the menu (once), or takes it off.
void jpopupmenu_addlistener(t_jpopupmenu *menu);
void jpopupmenu_removelistener(t_jpopupmenu *menu);

extern "C" {
// Not exported: the box header uses them.
void jpopupmenu_setheadercolor(t_jpopupmenu *menu, t_jrgba color);
// Appends a section header: a title line that cannot be chosen.
void jpopupmenu_addheader(t_jpopupmenu *menu, const char *utf8text);
int jpopupmenu_popup_atbox(t_object *view, t_jpopupmenu *menu, t_object *box);
}
