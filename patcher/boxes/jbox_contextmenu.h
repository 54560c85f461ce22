// The box's context menu: its attributes (with their values) and messages for the inlet under
// the mouse, then help, reference, search and "Send Message..."; choosing an attribute or a
// message makes a control box above the box, joined to that inlet, that sets or sends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rux_jbox.h"
#include "rux_jpopupmenu.h"

namespace rux {

// One line of the menu: a heading ("Attributes:", "Box Messages:" ...) or an entry.
struct t_contextentry {
    std::string text;          // as shown (an attribute with its value in braces)
    t_symbol *name = nullptr;  // the entry's first word; null for a heading
    bool heading = false;
    bool attribute = false;    // listed under an "Attributes:" heading
    bool enabled = true;
};

// The lines of a box's menu for an inlet (options as for jbox_contextmenu).
std::vector<t_contextentry> jbox_contextentries(t_jbox *b, long inlet, long options);

// Makes the control box that sends the named message or sets the named attribute, above the
// box and joined to its inlet; a text box is opened for editing. The new box, or null.
t_object *jbox_quickcreate(t_symbol *name, t_jbox *b, t_object *view, long inlet);

// The inlet a click names: one of the box's inlets past the first, else -1 (none).
long jbox_contextinlet(t_jbox *b, long inlet);

// Shows a context menu and answers the chosen id (0 for none). Tests set their own; null
// restores showing it on the screen below the box.
using t_contextmenushower = std::function<int(t_jpopupmenu *menu, t_jbox *b, t_object *view)>;
void jbox_setcontextmenushower(t_contextmenushower shower);

}  // namespace rux
