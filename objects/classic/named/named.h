// Named connections: the binding object ("through") shared by every send, receive and value of
// one name, and their constructors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rux_types.h"
#include "rux_object.h"

namespace rux {

struct t_through {
    t_object ob;  // its one untyped outlet heads the outlet list
    t_symbol *name;
    int32_t refcount;
    t_atom *value;
    int16_t count;
};

// The binding object of a name, made when the name has no thing, with one more user; null
// (nothing changed) when the name is bound to an object of another kind.
t_through *through_acquire(t_symbol *name);
// One user less; the binding object goes with its last user and clears its name's thing.
void through_release(t_through *x);
// Replaces the shared value.
void through_setvalue(t_through *x, long ac, const t_atom *av);

void *send_new(t_symbol *name);
void *receive_new(t_symbol *name);
void *value_new(t_symbol *s, long ac, t_atom *av);

// The name menu of send, receive and value: the objects of that binding that sit in patchers,
// as "class name (patcher title)" texts with their objects, at most kNameMenuItems.
constexpr size_t kNameMenuItems = 256;
struct NameMenuItem {
    t_object *object;
    std::string text;
};
void namedobject_add(t_object *x);
void namedobject_remove(t_object *x);
std::vector<NameMenuItem> namemenu_items(t_through *binding);
// Shows the name menu above the mouse and brings up the chosen object's patcher.
void namemenu_show(t_through *binding);

}  // namespace rux
