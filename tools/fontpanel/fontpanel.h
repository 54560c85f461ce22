// The font panel: the one panel object ("fontpanel" in "nobox") that follows the active window,
// keeps the font targets of the window (the selected boxes of a patcher view, or a font-panel
// client such as the console) and applies the font the user picks to them. The picking happens
// in a floating chooser window (platform/fonts/plat_fontchooser.h) that writes the control object's
// "fontpanelfontname", "fontpanelfontsize" and "fontpanelfontface"; the panel hears those
// attributes change and applies each change to its targets, as one undoable step when the
// targets are boxes of a patcher with a controller. Recently used and favourite font names are
// kept in "recentfonts.ruxfonts" and "favoritefonts.ruxfonts" in the preferences folder.
//
// A font-panel client class gets the font-target attributes ("fonttarget", "fontname",
// "fontface", "fontsize", "fontcolor", "fontpanel_isclientwindow") and the commands
// "showfontpanel" and "hidefontpanel" from fontpanel_addtargetattributes; the panel sends a target
// "fontinfochanged" after it changed the target's font attributes.
#pragma once

#include <vector>

#include "rux_types.h"

extern "C" {
// Registers the class (once); the functions below call it when needed.
void fontpanel_initclass(void);
// The single panel, made on first use (with no targets and nothing attached).
t_object *fontpanel_get(void);
// Opens the chooser window for the current targets (the message thread's handling of the
// panel's "show"); returns once the window is open. Without a display nothing opens.
void fontpanel_choosefont(void);
// Writes both font lists into the preferences folder (at quit).
void fontpanel_savefontlists(void);
// Appends the name to the recent, respectively favourite, fonts unless it is empty or there.
void fontpanel_addrecentfont(t_symbol *name);
void fontpanel_addfavoritefont(t_symbol *name);
// Sets the target's "fontname", "fontsize" and "fontface"; updates the chooser when the target
// is the panel's only target.
void fontpanel_settargetfont(t_symbol *name, long face, double size, t_object *target);
// Gives a client class the font-target attributes and the two commands.
void fontpanel_addtargetattributes(t_class *c);
}

namespace rux {

// The keys of the recent and favourite font lists, in the order they were added.
std::vector<t_symbol *> fontpanel_recentfonts();
std::vector<t_symbol *> fontpanel_favoritefonts();
// The panel's targets (null entries allowed) and its attached object.
std::vector<t_object *> fontpanel_targets();
t_object *fontpanel_attached();
// Frees the panel (tests); the next fontpanel_get makes a new one, reading the lists again.
void fontpanel_release();

}  // namespace rux
