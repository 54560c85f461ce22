// The "menubar" box class: creation, the script messages that fill its menus, the messages that
// change the installed menus, and what the receiver's notifications make it send.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_jmenu.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"
#include "app/menus/jmenu.h"
#include "objects/initclasses_least.h"
#include "objects/menubar/menubar.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

// atom_gettext allocates the buffer, so it is copied and then freed here. No atoms, or a failed
// conversion, give an empty string and no error.
std::string atoms_text(long ac, t_atom *av) {
    if (ac <= 0 || !av) return std::string();
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(ac, av, &size, &text, ATOM_TEXT_UNQUOTED) != RUX_ERR_NONE || !text) return std::string();
    std::string s(text);
    sysmem_freeptr(text);
    return s;
}

// menubar_about sets reading and menubar_end clears it, so file, edit, menutitle and item lines
// count only between those two. Outside that span the line posts an error and changes nothing.
bool check_reading(t_menubar *x, t_symbol *s) {
    if (x->reading) return true;
    object_error(&x->ob, "%s: not reading a script", s->name);
    return false;
}

// The switch is only queued: deferred runs it later, and only while this object is live under the
// same serial. It tests installed again before an install, so two quick 1s install once.
void *menubar_int(t_menubar *x, long n) {
    if (n && !x->installed) menubar_deferinstall(x, true);
    else if (!n && x->installed) menubar_deferinstall(x, false);
    return nullptr;
}

// Besides setting the About text this opens the script read, so a script has to begin with it.
// Without arguments reading stays as it was.
void *menubar_about(t_menubar *x, t_symbol *s, long ac, t_atom *av) {
    if (ac < 1 || !av) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return nullptr;
    }
    x->about = gensym(atoms_text(ac, av).c_str());
    x->reading = 1;
    return nullptr;
}

// entry is the index into menus, counted from 0; number is what the outlet sends when the item is
// chosen. An entry without an items list drops the item. A stored item belongs to that list until
// menubar_clearmenus frees it.
void append_item(t_menubar *x, long entry, long number, long ac, t_atom *av) {
    t_mbentry &e = x->menus[entry];
    if (!e.items) return;
    if (t_mbitem *item = mbitem_new(static_cast<int32_t>(entry), static_cast<int32_t>(number), atoms_text(ac, av).c_str()))
        e.items->push_back(item);
}

// "file" and "edit": an item of the File (entry 1) or Edit (entry 2) menu.
void fixed_item(t_menubar *x, t_symbol *s, long ac, t_atom *av, long entry) {
    if (!check_reading(x, s)) return;
    if (ac < 2 || !av || av[0].a_type != A_LONG) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return;
    }
    // The first atom is the number and the rest is the text: "file 2 Print/P" stores number 2,
    // text Print and key P in entry 1.
    append_item(x, entry, atom_getlong(av), ac - 1, av + 1);
}

void *menubar_file(t_menubar *x, t_symbol *s, long ac, t_atom *av) {
    fixed_item(x, s, ac, av, 1);
    return nullptr;
}

void *menubar_edit(t_menubar *x, t_symbol *s, long ac, t_atom *av) {
    fixed_item(x, s, ac, av, 2);
    return nullptr;
}

void *menubar_menutitle(t_menubar *x, t_symbol *s, long ac, t_atom *av) {
    if (!check_reading(x, s)) return nullptr;
    if (ac < 1 || !av || av[0].a_type != A_LONG) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return nullptr;
    }
    const long n = atom_getlong(av);
    // Menus 1 to 4 are the fixed ones that menubar_reset defines, so a script can title only 5 up
    // to count. With a count of 6, menus 5 and 6 pass and 7 is refused.
    if (n < kMenubarFirstScriptMenu) {
        static_assert(kMenubarFirstScriptMenu == 5, "the error names the first script menu");
        object_error(&x->ob, "menutitle: index must be >= 5 (was %ld)", n);
        return nullptr;
    }
    if (n > x->count) {
        object_error(&x->ob, "menutitle: index must be <= %ld (was %ld)", static_cast<long>(x->count), n);
        return nullptr;
    }
    t_mbentry &e = x->menus[n - 1];
    e.title = gensym(atoms_text(ac - 1, av + 1).c_str());
    e.customname = e.title;
    e.defined = 1;
    if (!e.items) e.items = new std::vector<t_mbitem *>();
    // The menu is found by its name everywhere, so one left from an earlier title is freed before
    // a new one takes the same name. Items already listed for the entry stay listed.
    if (t_jmenu *old = jmenu_lookup(e.menuname)) object_free(old);
    jmenu_new(e.menuname, e.title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    return nullptr;
}

// Reads the menu and item numbers of "item" and "append": false after posting when they are bad.
bool item_numbers(t_menubar *x, t_symbol *s, long ac, t_atom *av, long *menu, long *number) {
    if (ac < 3 || !av || (av[0].a_type != A_LONG && av[1].a_type != A_LONG)) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return false;
    }
    *menu = atom_getlong(av);
    *number = atom_getlong(av + 1);
    return true;
}

void *menubar_item(t_menubar *x, t_symbol *s, long ac, t_atom *av) {
    if (!check_reading(x, s)) return nullptr;
    long n = 0, number = 0;
    if (!item_numbers(x, s, ac, av, &n, &number)) return nullptr;
    if (n < kMenubarFirstScriptMenu || n > x->count) {
        object_error(&x->ob, "item: %ld illegal as item number", n);
        return nullptr;
    }
    // The menutitle line has to come before the items of its menu, since that is what sets defined
    // and creates the menu.
    if (!x->menus[n - 1].defined) {
        object_error(&x->ob, "item: menu %ld not initialized with menutitle message", n);
        return nullptr;
    }
    // Script menus count from 1 and entries from 0: "item 5 2 Copy" goes to entry 4 with number 2.
    append_item(x, n - 1, number, ac - 2, av + 2);
    return nullptr;
}

// Unlike item, this needs no open script read, and it puts the new item into the existing menu at
// once instead of leaving it to the next install.
void *menubar_append(t_menubar *x, t_symbol *s, long ac, t_atom *av) {
    long n = 0, number = 0;
    if (!item_numbers(x, s, ac, av, &n, &number)) return nullptr;
    if (n < kMenubarFirstScriptMenu || n > x->count) {
        object_error(&x->ob, "append: %ld illegal as item number", n);
        return nullptr;
    }
    t_mbentry &e = x->menus[n - 1];
    if (!e.defined || !e.items) {
        object_error(&x->ob, "append: menu %d not initialized", static_cast<int>(n));  // n is 5 to 64 here
        return nullptr;
    }
    t_mbitem *item = mbitem_new(static_cast<int32_t>(n - 1), static_cast<int32_t>(number), atoms_text(ac - 2, av + 2).c_str());
    if (!item) return nullptr;
    item->appended = 1;
    e.items->push_back(item);
    if (t_jmenu *menu = jmenu_lookup(e.menuname)) {
        menubar_builditem(x, &e, menu, item);
        // The new command may have brought a shortcut, so the accelerators are built again, as at
        // the end of an install.
        jmenu_buildaccelerators();
    }
    return nullptr;
}

// The native menu of a menu number of "checkitem", "enableitem" and "markitem": 1 the File
// menu, 2 the Edit menu, 5 up to the count a script menu.
t_jmenu *menu_of(t_menubar *x, long n) {
    if (n == 1) return jmenu_lookup(gensym("customfile"));
    if (n == 2) return jmenu_lookup(gensym("customedit"));
    if (n >= kMenubarFirstScriptMenu && n <= x->count && x->menus[n - 1].defined)
        return jmenu_lookup(x->menus[n - 1].menuname);
    return nullptr;
}

void *menubar_checkitem(t_menubar *x, long menu, long item, long state) {
    if (t_jmenu *m = menu_of(x, menu)) jmenu_checkitem(item, m, state);
    return nullptr;
}

void *menubar_enableitem(t_menubar *x, long menu, long item, long state) {
    if (t_jmenu *m = menu_of(x, menu)) jmenu_enableitem(item, m, state);
    return nullptr;
}

void *menubar_markitem(t_menubar *x, long menu, long item, long) {
    t_jmenu *m = menu_of(x, menu);
    if (m && item >= 1 && item <= static_cast<long>(jmenu_items(m).size()))
        object_error(&x->ob, "sysmenu_setmark: not implemented on windows yet");
    return nullptr;
}

void *menubar_end(t_menubar *x) {
    if (x->reading) x->ended = 1;
    x->reading = 0;
    // The binding is dropped only if it is still this object's; another menu bar created since may
    // own it by now.
    if (gensym("#X")->thing == x) gensym("#X")->thing = nullptr;
    return nullptr;
}

// A script that never reached its "end" (a damaged file) lets "#X" go when its patcher's read
// ends, so that the next file's lines do not reach this object.
void *menubar_loadbang(t_menubar *x) {
    if (gensym("#X")->thing == x) gensym("#X")->thing = nullptr;
    return nullptr;
}

// The number sent when Save As is chosen; Save sends one less, so with 4 here Save As sends 4 and
// Save sends 3. Zero leaves both commands to the window's own object.
void *menubar_saveas(t_menubar *x, long n) {
    x->saveasitem = static_cast<int32_t>(n);
    return nullptr;
}

void *menubar_newitem(t_menubar *x, long n) {
    x->newitem = static_cast<int32_t>(n);
    return nullptr;
}

void *menubar_open(t_menubar *x, long n) {
    x->openitem = static_cast<int32_t>(n);
    return nullptr;
}

void *menubar_closeitem(t_menubar *x) {
    x->closeitem = 1;
    return nullptr;
}

void *menubar_stop(t_menubar *x) {
    menubar_uninstall(x);
    return nullptr;
}

// dst must hold 256 bytes. Any kind but 1 is taken as an outlet, whose index counts from 0 while
// the text counts from 1: untitled index 5 reads "Menu 6 Item Index Chosen".
void *menubar_assist(t_menubar *x, void *, long kind, long index, char *dst) {
    if (kind == 1) {
        std::snprintf(dst, 256, "1 Enables Menus, 0 Disables Menus");
        return nullptr;
    }
    if (index < 0 || index >= x->count) return nullptr;
    t_symbol *title = x->menus[index].title;
    if (title && title->name[0]) std::snprintf(dst, 256, "%s Menu Item Index Chosen", title->name);
    else std::snprintf(dst, 256, "Menu %ld Item Index Chosen", index + 1);
    return nullptr;
}

// New, Open, Save and Save As leave by the outlet of entry 1, the same one that items of the File
// menu use.
void send_file(t_menubar *x, long n) {
    if (x->menus[1].outlet) outlet_int(static_cast<t_outlet *>(x->menus[1].outlet), static_cast<t_atom_long>(n));
}

// The object that a menu command is run for: the window's contained object.
t_object *window_assoc() {
    t_object *window = jmenu_currenttarget();
    if (!window) return nullptr;
    t_object *assoc = nullptr;
    void *r = object_method(window, gensym("getassoc"), &assoc);
    // The answer may come through the pointer argument or as the return value; the pointer wins if
    // it was filled. The result is null when neither gave an object.
    return assoc ? assoc : static_cast<t_object *>(r);
}

void *menubar_free(t_menubar *x) {
    // Leaving the live table comes first, so that an install or uninstall still in the queue finds
    // no entry and does not touch freed memory.
    menubar_setlive(x, false);
    if (x->installed) menubar_uninstall(x);
    menubar_clearmenus(x);
    // menubar_clearmenus still walks the built lists and only empties them, so they can be deleted
    // no earlier than here. The items lists are already null by then, which makes their delete
    // harmless.
    for (t_mbentry &e : x->menus) {
        delete e.items;
        e.items = nullptr;
        delete e.built;
        e.built = nullptr;
    }
    delete x->itemtable;
    x->itemtable = nullptr;
    if (x->bar) object_free(x->bar);
    x->bar = nullptr;
    // A binding left behind would send the next "#X" line to freed memory.
    if (gensym("#X")->thing == x) gensym("#X")->thing = nullptr;
    return nullptr;
}

void *menubar_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_menubar *>(object_alloc(g_class));
    if (!x) return nullptr;
    // A missing or non-integer count becomes 0 and is then raised to 4, the fixed menus alone;
    // with 4 every menutitle is refused. Larger values are cut to kMenubarMostMenus.
    long count = ac > 0 && av && av[0].a_type == A_LONG ? atom_getlong(av) : 0;
    const long options = ac > 1 && av && av[1].a_type == A_LONG ? atom_getlong(av + 1) : 0;
    x->count = static_cast<int32_t>(std::clamp(count, 4L, kMenubarMostMenus));
    x->options = static_cast<int32_t>(options);
    // Outlets are made from the right: the leftmost is menu 1.
    for (long i = x->count - 1; i >= 0; --i) x->menus[i].outlet = outlet_new(x, nullptr);
    // Entries 1 and 2 take the names under which the install looks up the File and Edit menus. The
    // others get unique names, so script menus of several objects do not clash.
    for (long i = 0; i < kMenubarMostMenus; ++i) {
        t_mbentry &e = x->menus[i];
        e.menuname = i == 1 ? gensym("customfilemenu") : i == 2 ? gensym("customeditmenu") : symbol_unique();
        e.built = new std::vector<t_jcommand *>();
    }
    x->itemtable = new std::unordered_map<intptr_t, t_mbitem *>();
    // Has to follow the lines above: the reset clears itemtable and uses count to decide which
    // entries get an items list.
    menubar_reset(x);
    x->installed = 0;
    x->bar = nullptr;
    menubar_setlive(x, true);
    // From here on the "#X" lines that follow in the patcher text reach this object, until end,
    // loadbang or free lets the name go.
    gensym("#X")->thing = x;
    return x;
}

}  // namespace

void *menubar_notify(t_menubar *x, t_symbol *, t_symbol *msg, void *, void *data) {
    if (msg == gensym("itemchosen")) {
        // data carries the id that menubar_builditem stored in itemtable, not the script's number.
        // An id that belongs to no item of this object is ignored.
        t_mbitem *item = menubar_itemforid(x, reinterpret_cast<intptr_t>(data));
        if (!item || item->menu < 0 || item->menu >= kMenubarMostMenus) return nullptr;
        t_mbentry &e = x->menus[item->menu];
        // What goes out is the number from the script: choosing the item of "item 5 3 Foo" sends 3
        // from the fifth outlet.
        if (e.defined && e.outlet) outlet_int(static_cast<t_outlet *>(e.outlet), item->number);
    } else if (msg == gensym("customabout")) {
        if (x->menus[0].outlet) outlet_int(static_cast<t_outlet *>(x->menus[0].outlet), 1);
    } else if (msg == gensym("customnew")) {
        // A nonzero number from the script takes the command over; with 0 the standard action runs
        // instead. Open, Save and Save As follow the same pattern.
        if (x->newitem) send_file(x, x->newitem);
        else if (auto *rux = static_cast<t_object *>(gensym("rux")->thing)) object_method(rux, gensym("newjpatcher"));
    } else if (msg == gensym("customopen")) {
        if (x->openitem) send_file(x, x->openitem);
        else if (auto *rux = static_cast<t_object *>(gensym("rux")->thing)) object_method(rux, gensym("jopen"));
    } else if (msg == gensym("customsaveas")) {
        if (x->saveasitem) send_file(x, x->saveasitem);
        else if (t_object *assoc = window_assoc()) object_method(assoc, gensym("windsaveas"));
    } else if (msg == gensym("customsave")) {
        if (x->saveasitem) send_file(x, x->saveasitem - 1);
        else if (t_object *assoc = window_assoc()) object_method(assoc, gensym("windsave"));
    } else if (msg == gensym("backtorux")) {
        // Queued and not run here, because the uninstall detaches this object from the receiver
        // that is still sending this notification.
        menubar_deferinstall(x, false);
    }
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" void menubar_initclass(void) {
    if (g_class) return;
    mbitem_initclass();
    mbreceiver_initclass();
    t_class *c = class_new("menubar", reinterpret_cast<t_method>(menubar_new), reinterpret_cast<t_method>(menubar_free),
                           sizeof(t_menubar), nullptr, A_GIMME, 0);
    class_obexoffset_set(c, static_cast<long>(offsetof(t_menubar, obex)));
    // The types must agree with the handler's parameters after x, as the cast hides a mismatch
    // from the compiler: menubar_checkitem takes three longs, hence three A_LONG. The 0 added here
    // ends the list.
    auto add = [c](auto fn, const char *name, auto... types) {
        class_addmethod(c, reinterpret_cast<t_method>(fn), name, types..., 0);
    };
    add(menubar_int, "int", A_LONG);
    add(menubar_about, "about", A_GIMME);
    add(menubar_about, "apple", A_GIMME);
    add(menubar_file, "file", A_GIMME);
    add(menubar_edit, "edit", A_GIMME);
    add(menubar_menutitle, "menutitle", A_GIMME);
    add(menubar_item, "item", A_GIMME);
    add(menubar_append, "append", A_GIMME);
    add(menubar_checkitem, "checkitem", A_LONG, A_LONG, A_LONG);
    add(menubar_enableitem, "enableitem", A_LONG, A_LONG, A_LONG);
    add(menubar_markitem, "markitem", A_LONG, A_LONG, A_LONG);
    add(menubar_end, "end");
    add(menubar_saveas, "saveas", A_LONG);
    add(menubar_newitem, "newitem", A_LONG);
    add(menubar_open, "open", A_LONG);
    add(menubar_closeitem, "closeitem");
    add(menubar_stop, "stop", A_CANT);
    add(menubar_save, "save", A_CANT);
    add(menubar_dblclick, "dblclick", A_CANT);
    add(menubar_notify, "notify", A_CANT);
    add(menubar_assist, "assist", A_CANT);
    add(menubar_loadbang, "loadbang", A_CANT);
    class_register(gensym("box"), c);
    g_class = c;
}
