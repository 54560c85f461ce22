// The drag object inside the runtime: its records, the calls of drag sources (make, add items,
// describe for the toolkit) and of drop targets (recover from the description, perform a drop).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rux_jdrag.h"
#include "rux_jpopupmenu.h"
#include "rux_linklist.h"

struct t_jdrag {
    t_object ob;
    t_linklist *items;    // t_dragitem, in order; owned
    t_linklist *actions;  // t_dropaction offered by the current target; owned
    int32_t screenX;      // the drop point on the screen
    int32_t screenY;
    int32_t dropX;        // the drop point in canvas units of the receiving view
    int32_t dropY;
    int32_t selectDropped;  // non-zero: created boxes are selected
    t_object *targetBox;    // a created box goes 40 units above it, once
};

struct t_dragitem {
    t_object ob;
    t_object *object;
    void *reserved;
};

struct t_dropaction {
    t_object ob;
    t_jdrag *owner;
    char *description;  // owned
    t_symbol *selector;
    t_object *target;   // informational
    void *extra;
    int32_t literal;    // 1: the description is final text, no "%s" to fill
};

extern "C" {
// Registers "jdrag" and makes "dropaction" and "dragitem" (once).
void jdrag_initclass(void);
// A drag object with no items and no actions; freed with object_free.
t_object *jdrag_new(void);
// Appends an item holding the object.
void jdrag_appenditem(t_object *jdrag, t_object *object);
// The toolkit's drag description of the object: its address in hexadecimal; valid until the next
// call.
const char *jdrag_tostring(t_object *jdrag);
// The drag object a description names, or null unless it is a live drag object.
t_object *jdrag_fromstring(const char *text);
// Runs the chosen drop action once for every item (the default "dragdrop" of boxes and patchers).
void jdrag_performdrop(t_object *receiver, t_object *jdrag, t_object *view, double x, double y);
// The item's file name without its folder and without a patcher file's extension; null when
// there is no such item.
t_symbol *jdrag_getitemfilename(long index, t_object *jdrag);
// A new array (sysmem) of symbol atoms of the item names; count 0 and an empty array without
// items.
void jdrag_getitemnames(t_object *jdrag, long *count, t_atom **atoms);
}

namespace rux {
// The drag object, or null for anything else.
t_jdrag *jdrag_cast(t_object *jdrag);
// The objects of the dragged items, in order.
std::vector<t_object *> jdrag_items(t_object *jdrag);
// The offered actions, in order.
std::vector<t_dropaction *> jdrag_actions(t_object *jdrag);
// Empties the offered actions (a new target is asked).
void jdrag_clearactions(t_object *jdrag);
// An action's description with its "%s" filled in with the name, as plain text.
std::string jdrag_describe(const t_dropaction *action, const std::string &name);
// The name an object gives itself through "getname" (empty when it gives none).
std::string jdrag_objectname(t_object *object);
// Shows the menu of a drop with several actions at a screen point: the chosen item id (0 for
// none). Tests replace it; null restores the popup menu.
using DropMenuShower = std::function<int(t_jpopupmenu *menu, t_pt screen)>;
void jdrag_setmenushower(DropMenuShower shower);
}  // namespace rux
