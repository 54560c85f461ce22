// The name menu of send, receive and value: every object of the same binding that sits in a
// patcher, chosen to bring its patcher up.
#include <algorithm>
#include <mutex>

#include "rux_attr.h"
#include "rux_jmouse.h"
#include "rux_obex.h"
#include "rux_sysmenu.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/named/named.h"

namespace rux {

namespace {

// Keeps a list of the live named objects and builds a popup menu from those that share a binding.
// Objects enter and leave through namedobject_add and namedobject_remove; namemenu_items filters a
// copy of the list, and namemenu_show maps the chosen command back to an item. Objects and
// patchers are checked for being alive before use, since the copied pointers own nothing.
constexpr short kMenuId = 877;

// What send, receive and value objects begin with.
struct t_named {
    t_object ob;
    // Read through a cast from t_object, so every type passed to namedobject_add must have its
    // binding right after its object header.
    t_through *binding;
};

// Guards g_objects, and is held only while the list is changed or copied.
std::mutex g_mutex;
std::vector<t_object *> g_objects;  // in order of creation

// Null when the object has no patcher under "#P" or that patcher is no longer alive.
t_object *patcher_of(t_object *x) {
    t_object *p = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &p) != RUX_ERR_NONE || !p || !object_isalive_valid(p)) return nullptr;
    return p;
}

}  // namespace

void namedobject_add(t_object *x) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_objects.push_back(x);
}

void namedobject_remove(t_object *x) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), x), g_objects.end());
}

std::vector<NameMenuItem> namemenu_items(t_through *binding) {
    std::vector<t_object *> objects;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Working on a copy keeps the lock free during the calls below; the mutex is not
        // recursive, so a call that led back to namedobject_remove would otherwise block.
        objects = g_objects;
    }
    std::vector<NameMenuItem> items;
    if (!binding) return items;
    for (t_object *x : objects) {
        if (items.size() >= kNameMenuItems) break;
        // The alive test must come first, because the second test reads the object's memory.
        if (!object_isalive_valid(x) || reinterpret_cast<t_named *>(x)->binding != binding) continue;
        t_object *patcher = patcher_of(x);
        if (!patcher) continue;
        t_symbol *title = object_attr_getsym(patcher, gensym("fulltitle"));
        std::string text = std::string(object_classname(x)->name) + " " + binding->name->name + " (" +
                           (title ? title->name : "") + ")";
        items.push_back({x, text});
    }
    return items;
}

void namemenu_show(t_through *binding) {
    std::vector<NameMenuItem> items = namemenu_items(binding);
    if (items.empty()) return;
    t_hmenu menu = sysmenu_new(kMenuId, "");
    if (!menu) return;
    for (size_t i = 0; i < items.size(); ++i) {
        sysmenu_appendrawitem(menu, "");
        sysmenu_settext(menu, static_cast<long>(i + 1), items[i].text.c_str());
        // Command ids are the item index plus 1, so the first item is 1 and any result below 1
        // means nothing was chosen.
        sysmenu_cmdid_set(menu, static_cast<long>(i + 1), static_cast<long>(i + 1));
    }
    int32_t x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    // The vertical position goes first, raised by 50 from the mouse.
    long chosen = sysmenu_cmdid_popup(menu, y - 50, x, 0);
    sysmenu_dispose(menu);
    if (chosen < 1 || chosen > static_cast<long>(items.size())) return;
    t_object *object = items[chosen - 1].object;
    // The object may have been freed while the menu was open, so it is checked again and its
    // patcher looked up anew.
    if (!object_isalive_valid(object)) return;
    if (t_object *patcher = patcher_of(object)) {
        object_method(patcher, gensym("vis"));
        object_method(patcher, gensym("front"));
    }
}

}  // namespace rux
