// The control object "rux" in its least form: the class with the attribute "eventinterval" and
// the built-in preferences, the one instance bound to "rux", and the messages through which the
// settings files restore their settings.
#include "app/rux_control.h"

#include <cstddef>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_fileusage.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "app/rux_control_files.h"
#include "app/rux_control_quit.h"
#include "system/dialog.h"
#include "system/fileusage.h"
#include "system/locatefile.h"
#include "system/path.h"
#include "system/xpcoll.h"
#include "system/preferences.h"
#include "system/preferences_editors.h"

namespace {

// The t_object header has to stay the first member: the instance is passed around as a t_object
// pointer and cast back.
struct t_rux {
    t_object ob;
    t_atom_long eventinterval;
};

// Null until rux_init has built the class. It also serves as the mark that the work is done, and
// rux_new allocates from it.
t_class *g_class = nullptr;
int32_t g_sleepinterval = 2;
bool g_noloadbangdisable = false;

// Used as the class's constructor and called directly by rux_init. It needs g_class to be set and
// returns null when the allocation fails.
void *rux_new() {
    auto *x = static_cast<t_rux *>(object_alloc(g_class));
    if (x) x->eventinterval = 2;
    return x;
}

// The message brings the key first and the path second, while dialogpaths_set takes the path
// first; hence the swapped arguments.
void *rux_setdialogpath(t_object *, t_symbol *key, t_symbol *fullname) {
    if (key && fullname) rux::dialogpaths_set(fullname->name, key->name);
    return nullptr;
}

// The old option message of the text preference files: an option's name and its value.
void *rux_setoption(t_object *, t_symbol *, long argc, t_atom *argv) {
    // Both the name and a value are required; a shorter message, or one not starting with a
    // symbol, changes nothing.
    if (argc < 2 || argv[0].a_type != A_SYM) return nullptr;
    t_symbol *name = argv[0].a_w.w_sym;
    t_atom_long value = atom_getlong(argv + 1);
    if (name == gensym("cantclosetoplevelpatchers")) {
        rux::xpcoll_setcantclosetoplevelpatchers(value);
    } else if (name == gensym("noloadbangdisable")) {
        g_noloadbangdisable = value != 0;
    } else if (name == gensym("searchformissingfiles")) {
        // The flag kept is that of the collective-only mode, the inverse of the value.
        rux::locatefile_setsearchformissingfiles(value);
    } else if (name == gensym("usesearchpath")) {
        // Only a non-zero value has an effect; zero leaves the setting as it is.
        if (value) rux::path_setusesearchpath(1);
    } else if (name == gensym("overdrive") || name == gensym("allwindowsactive")) {
        object_attr_setlong(rux::rux_control(), name, value);
    } else if (name == gensym("ruxwindowvisible")) {
        // The console window opens with the application shell once it exists.
        object_attr_setlong(rux::rux_control(), gensym("ruxatstartup"), value);
    }
    return nullptr;
}

void *rux_recentfile(t_object *, t_symbol *, long argc, t_atom *argv) {
    // Both names must be symbols. The third argument is optional and counts as 0 when it is
    // absent.
    if (argc >= 2 && argv[0].a_type == A_SYM && argv[1].a_type == A_SYM)
        rux::recent_recordfile(argv[0].a_w.w_sym, argv[1].a_w.w_sym, argc > 2 ? atom_getlong(argv + 2) : 0);
    return nullptr;
}

// Entered as A_CANT, so it is reached by calls from code that pass a real menu object, not by a
// typed message.
void *rux_listrecent(t_object *, t_object *menu, t_symbol *command) {
    recent_buildmenu(menu, command);
    return nullptr;
}

void *rux_openrecent(t_object *, t_symbol *, long argc, t_atom *argv) {
    // The command number is the second atom; the first is ignored. With fewer than two atoms
    // nothing is opened.
    if (argc >= 2) recent_findcmd(atom_getlong(argv + 1));
    return nullptr;
}

void *rux_listeditors(t_object *, t_object *menu, t_object *target) {
    rux::prefeditors_buildmenu(menu, target);
    return nullptr;
}

void *rux_editor(t_object *, t_symbol *, long argc, t_atom *argv) {
    // As in rux_openrecent, the number to act on is the second atom.
    if (argc > 1) rux::prefeditors_fromcmd(atom_getlong(argv + 1));
    return nullptr;
}

void *rux_listextras(t_object *, t_object *menu, t_object *target) {
    rux::extrasmenu_build(menu, target);
    return nullptr;
}

// A_GIMMEBACK methods receive one more parameter, the atom for a result; this one leaves it unset.
void *rux_extra(t_object *, t_symbol *, long argc, t_atom *argv, t_atom *) {
    if (argc > 1) rux::extrasmenu_open(atom_getlong(argv + 1));
    return nullptr;
}

template <typename F>
t_method m(F f) {
    // The cast removes all type checking, so a handler's parameters must agree with the type list
    // given to class_addmethod.
    return reinterpret_cast<t_method>(f);
}

}  // namespace

namespace rux {

int32_t rux_sleepinterval() { return g_sleepinterval; }
bool rux_noloadbangdisable() { return g_noloadbangdisable; }
void rux_setsleepinterval(int32_t ms) { g_sleepinterval = ms; }

void rux_init() {
    // Later calls end here, so there is one class and one instance.
    if (g_class) return;
    t_class *c = class_new("rux", m(rux_new), nullptr, sizeof(t_rux), nullptr, A_CANT, 0);
    if (!c) return;
    // The attribute reads and writes the field directly at its offset in the instance, with no
    // getter or setter of its own.
    class_addattr(c, attr_offset_new("eventinterval", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_rux, eventinterval))));
    class_addmethod(c, m(rux_setdialogpath), "setdialogpath", A_SYM, A_SYM, 0);
    class_addmethod(c, m(rux_setoption), "setoption", A_GIMME, 0);
    class_addmethod(c, m(rux_recentfile), "recentfile", A_GIMME, 0);
    class_addmethod(c, m(rux_openrecent), "openrecent", A_GIMME, 0);
    class_addmethod(c, m(rux_editor), "editor", A_GIMME, 0);
    class_addmethod(c, m(rux_extra), "extra", A_GIMMEBACK, 0);
    class_addmethod(c, m(rux_listrecent), "listrecent", A_CANT, 0);
    class_addmethod(c, m(rux_listeditors), "listeditors", A_CANT, 0);
    class_addmethod(c, m(rux_listextras), "listextras", A_CANT, 0);
    // The helpers and the built-in preferences extend the class while it is still unregistered, so
    // they have to stay ahead of class_register.
    rux_control_addquit(c);
    rux_control_addfiles(c);
    rux_control_addmessages(c);
    preferences_definebuiltins(c);
    class_register(gensym("nobox"), c);
    // This must come before rux_new, which allocates from g_class.
    g_class = c;
    t_object *x = static_cast<t_object *>(rux_new());
    if (!x) return;
    // From here on, whoever looks up the symbol "rux" finds the instance through its thing.
    gensym("rux")->thing = x;
    // The registered name is a fresh unique symbol, separate from the binding to "rux" above.
    object_register(gensym("nobox"), symbol_unique(), x);
    // The defaults come last, when the class has its preference attributes and the instance can be
    // found.
    preferences_setdefaults();
}

}  // namespace rux
