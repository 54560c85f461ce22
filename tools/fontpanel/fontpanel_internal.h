// What the font panel's files share.
#pragma once

#include <vector>

#include "rux_dictionary.h"
#include "rux_object.h"
#include "platform/fonts/plat_fontchooser.h"

namespace rux {

struct FontPanelState;

struct t_fontpanel {
    t_object ob;
    FontPanelState *state;  // the targets and the chooser's client
    t_object *attached;     // the patcher view or client window whose "fonttarget" gives the targets
    char dragging;          // between "startdrag" and "enddrag" of the attached object
    t_dictionary *recent;
    t_dictionary *favorite;
};

// The panel when it exists (fontpanel_get makes it).
t_fontpanel *fontpanel_current();

// The font lists (fontpanel_lists.cpp).
void fontpanel_readlists(t_fontpanel *x);
void fontpanel_addto(t_dictionary *list, t_symbol *name);
std::vector<t_symbol *> fontpanel_keys(t_dictionary *list);

// The chooser (fontpanel_chooser.cpp): the common values of the targets and what the chooser's
// choices do.
plat::FontChooserState fontpanel_commonstate(t_fontpanel *x);
void fontpanel_updatechooser(t_fontpanel *x);
plat::FontChooserClient *fontpanel_chooserclient();

// The targets that are still live objects.
std::vector<t_object *> fontpanel_livetargets(t_fontpanel *x);

}  // namespace rux
