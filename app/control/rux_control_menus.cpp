// The control object's side of the menus: the update before a menu opens, the enumerating
// methods that fill the recent-files, templates, colours, editors, windows, extras and
// clippings menus, and the messages of their chosen items.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/jmenu.h"
#include "sched_control.h"
#include "rux_control.h"
#include "rux_control_methods.h"
#include "app/menus/windowmenu.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_fileusage.h"
#include "rux_hashtab.h"
#include "rux_jkeyboard.h"
#include "rux_jwind.h"
#include "rux_linklist.h"
#include "rux_patcher.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/messages/msgstack.h"
#include "kernel/objects/object_internal.h"
#include "rux_msgstack.h"
#include "system/preferences/preferences_editors.h"
#include "system/menus/sysmenu.h"
#include "tools/watchpoints/wiretap.h"

namespace rux {

namespace {

// Serves the menus in three steps. Before a menu opens, updatemenu and updatecommand refresh the
// enabled states and check marks; the list handlers then fill a menu on behalf of its enumerating
// command; and the handlers of chosen items find the item by the number in their second atom. The
// globals here carry state between those calls: the window list behind the last window menu, the
// clippings lookup, and option values that the menus show as check marks.
bool g_optionsdirty = false;
int32_t g_snaptogrid = 0;
int32_t g_newobjectlist = 0;
t_linklist *g_windows = nullptr;

// `looked` says the search for the folder has been made, so a missing folder is not searched for
// again. `path` has meaning only when `found` is true, while `table` is replaced each time the
// menu is filled.
struct Clippings {
    bool looked = false;
    bool found = false;
    short path = 0;
    t_hashtab *table = nullptr;
};
Clippings g_clippings;

t_jmenu *as_menu(t_object *menu) { return reinterpret_cast<t_jmenu *>(menu); }
t_jcommand *as_command(t_object *command) { return reinterpret_cast<t_jcommand *>(command); }

t_object *assoc_of(t_object *window) {
    t_object *assoc = nullptr;
    // The window may answer through the argument or through the return value; the argument wins
    // when it was set.
    void *result = object_method(window, gensym("getassoc"), &assoc);
    return assoc ? assoc : static_cast<t_object *>(result);
}

void *snaptogrid_notify(t_object *patcher, void *) {
    object_method(patcher, gensym("snaptogrid_notify"));
    return nullptr;
}

}  // namespace

bool rux_optionsdirty() { return g_optionsdirty; }
void rux_setoptionsdirty(bool dirty) { g_optionsdirty = dirty; }
// Hands out the address of the value itself. A write through it skips what the snaptogrid message
// does besides: setting the check mark and telling the patchers.
int32_t *rux_snaptogrid_state() { return &g_snaptogrid; }

namespace ctl {

// The answer is an integer carried in the returned pointer: 0 for disabled, a positive number for
// enabled, and -1 to leave the enabled state as it is.
void *updatecommand(t_object *x, t_symbol *message, long *) {
    struct Names {
        t_symbol *openrecent = gensym("openrecent"), *tracestep = gensym("tracestep"),
                 *tracecontinue = gensym("tracecontinue"), *traceabort = gensym("traceabort"),
                 *tracepause = gensym("tracepause"), *traceenable = gensym("traceenable"),
                 *tracedisable = gensym("tracedisable"), *resume = gensym("resume"),
                 *removeallwiretaps = gensym("removeallwiretaps");
    };
    // The symbols are looked up on the first call only. Later calls compare pointers, which works
    // because gensym gives the same symbol for the same name.
    static const Names n;
    auto answer = [](long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); };
    if (!message) return answer(-1);
    // The recent files may have changed since the menu last opened: its items are made again.
    if (message == n.openrecent) jmenu_reenumerate(jcommand_lookup(message));
    // Stepping, continuing and aborting make sense only while tracing is on and a message is being
    // held.
    if (message == n.tracestep || message == n.tracecontinue || message == n.traceabort)
        return answer(msgstack_on() && msgstack_flag(msgstack_hold) ? 1 : 0);
    if (message == n.tracepause) return answer(msg_stack_isactive() ? 1 : 0);
    if (message == n.traceenable || message == n.tracedisable) {
        // Both commands stay enabled whether tracing is on or off; only the inversion follows its
        // state.
        jmenu_command_invert(message, msgstack_on() ? 1 : 0);
        return answer(1);
    }
    // Enabled only while the scheduler is stopped.
    if (message == n.resume) return answer(schedctl_stopped() ? 1 : 0);
    // The count serves as the answer, so the command is disabled when the list is empty.
    if (message == n.removeallwiretaps) return answer(wiretap_listcount());
    // A command named like a long attribute of the control object shows the attribute's value
    // as its check mark, and keeps its enabled state.
    if (object_attr_get(x, message)) {
        long ac = 0;
        t_atom *av = nullptr;
        // av starts null and receives the attribute's atoms. They are released below even when the
        // value is not a long and no check mark is set.
        if (object_attr_getvalueof(x, message, &ac, &av) == RUX_ERR_NONE && ac > 0 && av && av[0].a_type == A_LONG)
            jmenu_command_setstate(message, static_cast<long>(av[0].a_w.w_long));
        if (av) sysmem_freeptr(av);
    }
    return answer(-1);
}

void *updatemenu(t_object *x, t_hmenu native) {
    t_sysmenu *record = nullptr;
    if (sysmenu_fromhandle(native, &record) != RUX_ERR_NONE || !record) return nullptr;
    // The system's menu handle leads to a record whose reference holds the menu object; a handle
    // without either is ignored.
    t_jmenu *menu = jmenu_asmenu(reinterpret_cast<void *>(record->reference));
    if (!menu) return nullptr;
    t_object *window = jmenu_currenttarget();
    // The active window stands in when the menu has no current target.
    if (!window) window = object_attr_getobj(x, gensym("activewindow"));
    t_object *o = nullptr;
    if (window) {
        jmenu_command_enableall_fortarget(gensym("window"), 1);
        o = assoc_of(window);
        // A window without a close button cannot be closed from the menu either, and the
        // frontmost window is already selected.
        jmenu_command_enable(gensym("close"), object_attr_getlong(window, gensym("hasclose")) != 0);
        jmenu_command_enable(gensym("selectwindow"), window != jwind_getfrontmost());
    } else {
        jmenu_command_enableall_fortarget(gensym("owner"), 0);
        jmenu_command_enableall_fortarget(gensym("window"), 0);
    }
    // Sent without a window as well, in which case o is null. It follows the enabling above, so
    // the menu updates with those states already set.
    object_method(menu, gensym("update"), o);
    if (menu->id == gensym("windowmenu") || menu->id == gensym("windowsubmenu")) jmenu_reenumerate(jcommand_lookup(gensym("window")));
    return nullptr;
}

void *listrecent(t_object *, t_object *menu, t_object *command) {
    recent_buildmenu(menu, command);
    return nullptr;
}

void *listtemplates(t_object *, t_object *menu, t_object *command) {
    templatesmenu_build(as_menu(menu), as_command(command));
    return nullptr;
}

void *listcolors(t_object *, t_object *menu, t_object *command) {
    // The titles are empty, so the entries differ only by their position.
    for (int i = 0; i < 17; ++i) jmenu_appenddataitem(nullptr, as_menu(menu), command, "");
    return nullptr;
}

void *listeditors(t_object *, t_object *menu, t_object *command) {
    prefeditors_buildmenu(menu, command);
    return nullptr;
}

void *listextras(t_object *, t_object *menu, t_object *command) {
    extrasmenu_build(menu, command);
    return nullptr;
}

void *listwindows(t_object *, t_object *menu, t_object *command) {
    // The list of the previous build is kept until now and replaced as a whole.
    if (g_windows) object_free(g_windows);
    g_windows = linklist_new();
    // Takes out the items this command added earlier; otherwise each window would be listed again
    // at every refill.
    jmenu_removeitemsfor(command, as_menu(menu));
    windows_iteratemenu(g_windows);
    // Each title is read once; the list keeps the order sorted here.
    std::vector<std::pair<std::string, t_windowitem *>> sorted;
    // The clamp comes before the cast, since a negative size would turn into a huge unsigned one.
    // The array is then cut to the number of entries really delivered.
    std::vector<void *> found(static_cast<size_t>(std::max(0L, linklist_getsize(g_windows))));
    if (!found.empty())
        found.resize(static_cast<size_t>(
            std::max(0L, linklist_makearray(g_windows, found.data(), static_cast<long>(found.size())))));
    for (void *p : found) {
        auto *item = static_cast<t_windowitem *>(p);
        char title[1024];
        windowitem_gettitle(item, title, sizeof(title));
        sorted.emplace_back(title, item);
    }
    // strcmp orders by byte value, so "Zebra" comes before "apple". Windows with equal titles keep
    // the order in which they were enumerated.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    t_linklist *ordered = linklist_new();
    for (auto &entry : sorted) linklist_append(ordered, entry.second);
    // The items have moved to the ordered list and are read again below, so the old list is
    // chucked here instead of freed with object_free as at the top.
    linklist_chuck(g_windows);
    g_windows = ordered;
    for (auto &[title, item] : sorted) {
        t_jmenuitem *made = nullptr;
        jmenu_appenddataitem(&made, as_menu(menu), command, title.c_str());
        // The window handler reads this owner back when the item is chosen.
        if (made) made->owner = item->window;
    }
    return nullptr;
}

void *listclippings(t_object *, t_object *menu, t_object *command) {
    Clippings &c = g_clippings;
    // Remembered before `looked` is set, because the end of the function needs it too: the folder
    // watch is registered on the first successful fill only.
    bool first = !c.looked;
    if (first) c.found = path_sysnameinpath("clippings", &c.path) == 0;
    c.looked = true;
    if (!c.found) return nullptr;
    if (c.table) object_free(c.table);
    c.table = hashtab_new(0);
    // Bound anew after each rebuild, or the symbol would go on pointing at the freed table.
    gensym("__clippings_hashtab__")->thing = c.table;
    jmenu_enumerate_path(as_menu(menu), as_command(command), c.path, 3, nullptr, 1, c.table);
    if (first) jmenu_enumerate_watch(c.path, as_command(command));
    return nullptr;
}

void *openrecent(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac >= 2 && av) recent_findcmd(atom_getlong(av + 1));
    return nullptr;
}

void *editor(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac >= 2 && av) prefeditors_fromcmd(atom_getlong(av + 1));
    return nullptr;
}

void *extra(t_object *, t_symbol *, long ac, t_atom *av, t_atom *) {
    if (ac >= 2 && av) extrasmenu_open(atom_getlong(av + 1));
    return nullptr;
}

void *window(t_object *, t_symbol *, long ac, t_atom *av, t_atom *) {
    if (ac < 2 || !av) return nullptr;
    t_jmenuitem *item = jmenu_getitembyid(atom_getlong(av + 1));
    auto *owner = item ? static_cast<t_object *>(item->owner) : nullptr;
    // The window may have closed since the menu was filled, so the stored owner is checked before
    // any message goes to it.
    if (!owner || !object_isalive_valid(owner)) return nullptr;
    auto *wind = static_cast<t_object *>(object_method(owner, gensym("getwind")));
    if (!wind) return nullptr;
    // With Alt held, the window is moved to the main screen first and then brought to the front.
    if (jkeyboard_getcurrentmodifiers() & JKEYBOARD_MOD_ALT) object_method(wind, gensym("movetomainscreen"));
    object_method(wind, gensym("bringtofront"));
    return nullptr;
}

void *snaptogrid(t_object *, long state) {
    // An unchanged state ends here, which spares all patchers a notification.
    if (state == g_snaptogrid) return nullptr;
    // Stored before the patchers are told, so one that reads the state during its notification
    // finds the new value.
    g_snaptogrid = static_cast<int32_t>(state);
    jmenu_command_setstate(gensym("snaptogrid"), state);
    patcher_eachdo(reinterpret_cast<t_method>(snaptogrid_notify), nullptr);
    return nullptr;
}

void *newobjectlist(t_object *, long state) {
    // Unlike snaptogrid, this sets the check mark even for an unchanged state and notifies no
    // patcher.
    g_newobjectlist = static_cast<int32_t>(state);
    jmenu_command_setstate(gensym("newobjectlist"), state);
    return nullptr;
}

void *optionsdirty(t_object *) {
    // Only raises the flag; lowering it is left to rux_setoptionsdirty.
    g_optionsdirty = true;
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
