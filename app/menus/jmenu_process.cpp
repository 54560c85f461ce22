// Running a chosen item, bringing a menu up to date before it opens, and popping a menu up.
#include <string>

#include "jmenu.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "system/menus/sysmenu.h"

namespace {

using namespace rux;

bool is_empty(t_symbol *s) { return !s || !s->name || !*s->name; }

// The object that the object's "getassoc" names (a window's patcher), or null.
t_object *assoc_of(t_object *x) {
    if (!x || !object_isalive_valid(x)) return nullptr;
    t_method getassoc = object_getmethod(x, gensym("getassoc"));
    if (!getassoc || getassoc == nothing_method()) return nullptr;
    t_object *assoc = nullptr;
    void *result = getassoc(x, &assoc);
    return assoc ? assoc : static_cast<t_object *>(result);
}

// Whether the object has a method of that name of its own (not one that takes any message).
bool handles(t_object *x, t_symbol *selector) {
    if (!x || !selector || !object_isalive_valid(x)) return false;
    t_method m = zgetfn(x, selector);
    return m && m != nothing_method();
}

// What an "owner" command reaches in a window: what the window shows (a patcher view), unless
// that view is a service window's (the console, the inspectors) whose owner carries the command
// itself, as the view's "updatecommand" asks that owner first too.
t_object *owner_receiver(t_object *window, t_symbol *selector) {
    t_object *shown = assoc_of(window);
    if (!shown || !object_attr_get(shown, gensym("owner"))) return shown;
    t_object *owner = object_attr_getobj(shown, gensym("owner"));
    return handles(owner, selector) ? owner : shown;
}

// A result atom is always given, so that methods answering through one are reached too.
void send(t_object *receiver, t_symbol *selector, long ac, t_atom *av) {
    t_atom rv;
    object_method_typed(receiver, selector, ac, av, &rv);
}

// Calls the object's "updatecommand" function for the command's message: its answer, or -1
// when it has none.
long ask_owner(t_object *x, t_jcommand *command) {
    t_method update = object_getmethod(x, gensym("updatecommand"));
    if (!update || update == nothing_method()) return -1;
    long slot = 0;
    return static_cast<long>(reinterpret_cast<intptr_t>(update(x, command->message, &slot)));
}

void set_enabled(t_jmenuitem *item, bool on) {
    item->enabled = on;
    sysmenu_setitem(item->menu->native, item->position, on);
}

}  // namespace

extern "C" {

RUX_API long jmenu_process(long id, t_object *x) {
    t_object *found = nullptr;
    if (!jmenu_commands_byid() || hashtab_lookup(jmenu_commands_byid(), jmenu_idkey(id), &found) != RUX_ERR_NONE)
        return -1;
    t_jcommand *command = jmenu_ascommand(found);
    if (!command) return -1;
    t_jmenuitem *item = jmenu_getitembyid(id);
    if (item && !item->menu) item = nullptr;
    std::string text = item ? jmenu_shownlabel(item) : std::string();

    t_object *receiver = nullptr;
    if (command->target == gensym("window"))
        receiver = x;
    else if (command->target == gensym("owner") && x)
        receiver = owner_receiver(x, command->message);
    else if (command->target)
        receiver = static_cast<t_object *>(command->target->thing);
    if (!receiver) return -1;

    jmenu_setcurrenttarget(x);
    if (command->flags & JCOMMAND_CHECKABLE) {
        if (item) {
            t_atom a;
            atom_setlong(&a, sysmenu_getcheck(item->menu->native, item->position, nullptr) ? 0 : 1);
            send(receiver, command->message, 1, &a);
            if (!(command->flags & JCOMMAND_NOOPTIONSDIRTY))
                if (auto *control = static_cast<t_object *>(gensym("rux")->thing))
                    send(control, gensym("optionsdirty"), 0, nullptr);
        }
    } else if (!is_empty(command->enummsg)) {
        t_atom av[3];
        atom_setsym(av, gensym(text.c_str()));
        atom_setlong(av + 1, static_cast<t_atom_long>(id));
        long ac = 2;
        if (command->extraarg) atom_setsym(av + ac++, command->extraarg);
        send(receiver, command->message, ac, av);
    } else {
        t_symbol *selector = command->message;
        if (!is_empty(command->invmsg) && item && command->invlabel && text == command->invlabel->name)
            selector = command->invmsg;
        t_atom a;
        atom_setlong(&a, static_cast<t_atom_long>(id));
        send(receiver, selector, 1, &a);
    }
    jmenu_setcurrenttarget(nullptr);
    return 0;
}

RUX_API void jmenu_update(t_jmenu *menu, t_object *x) {
    if (!menu) return;
    t_object *o = jmenu_currentassoc() ? jmenu_currentassoc() : x;
    for (t_jmenuitem *item : jmenu_items(menu)) {
        if (item->kind == JMENUITEM_COMMAND) {
            if (menu->flags & JMENU_ENUMERATED) continue;
            t_jcommand *command = jmenu_ascommand(item->command);
            if (!command) continue;
            if (item->textreplaced) {
                jmenu_setitemtext(item, command->label ? command->label->name : "");
                item->textreplaced = 0;
            }
            long r = jcommand_sendupdatecommand(o, command);
            if (r != -1) set_enabled(item, r != 0);
        } else if (item->kind == JMENUITEM_SUBMENU && o) {
            t_jcommand *enabler = jmenu_ascommand(item->command);
            if (!enabler && item->submenu && !is_empty(item->submenu->enabler))
                enabler = jcommand_lookup(item->submenu->enabler);
            if (!enabler || enabler->target != gensym("owner")) continue;
            long r = ask_owner(o, enabler);
            set_enabled(item, r != 0);
        }
    }
}

long jmenu_popup(t_jmenu *menu, t_symbol *commandname, t_object *x, long left, long top) {
    if (!menu) return 0;
    long mark = 0;
    if (t_jcommand *command = jcommand_lookup(commandname))
        for (t_jmenuitem *item : jmenu_items(menu))
            if (item->kind == JMENUITEM_COMMAND && item->command == command) {
                mark = item->position;
                break;
            }
    if (x) {
        jmenu_setcurrenttarget(x);
        jmenu_setcurrentassoc(assoc_of(x));
    }
    long chosen = sysmenu_cmdid_popup(menu->native, top, left, mark);
    const long result = chosen ? jmenu_process(chosen, x) : 0;
    jmenu_setcurrenttarget(nullptr);
    jmenu_setcurrentassoc(nullptr);
    return result;
}

}  // extern "C"
