// "pcontrol": controls the subpatchers connected to its outlet (enabling, opening, closing) and
// loads patcher files by name; everything it does happens on the main thread.
#include "rux_atom.h"
#include "rux_classic.h"
#include "rux_outlet.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/classic_table.h"
#include "objects/classic/patchers/patcher_events.h"

namespace rux {

namespace {

// Turns messages into actions on other patchers. Each method only queues its selector and
// arguments through later; act picks them up on the main thread and branches on the selector.
// Enable, open and close are translated and sent out of the outlet by to_subpatchers, while the
// load messages go to classic_nameload. The patcher pointer is taken once at creation and is not
// owned, so it is tested for life before it is used.
struct t_pcontrol {
    t_object ob;
    t_outlet *outlet;
    t_object *patcher;
};

t_classhandle g_pcontrol = nullptr;

// Sends the message to the connected objects of the same class as this object's patcher.
void to_subpatchers(t_pcontrol *x, t_symbol *s, void *a, void *b) {
    // The class name is read from the live patcher, so without one there is no class to address
    // and the message is dropped. The life test must come before the name is asked for.
    t_symbol *cls = x->patcher && object_isalive_valid(x->patcher) ? object_classname(x->patcher) : nullptr;
    if (cls) outlet_msg(x->outlet, cls, s, a, b);
}

void act(void *object, t_symbol *s, short ac, t_atom *av) {
    auto *x = static_cast<t_pcontrol *>(object);
    // The object may have been freed between the queueing and this call, so nothing in it may be
    // touched before this test.
    if (!object_isalive_valid(x)) return;
    if (s == gensym("enable")) {
        long n = ac > 0 ? atom_getlong(av) : 0;
        long m = ac > 1 ? atom_getlong(av + 1) : 0;
        // The two numbers travel as pointer-sized arguments: "enable 1 0" reaches the subpatchers
        // as setrock with 1 and 0.
        to_subpatchers(x, gensym("setrock"), reinterpret_cast<void *>(n), reinterpret_cast<void *>(m));
    } else if (s == gensym("open")) {
        to_subpatchers(x, gensym("dblclick"), nullptr, nullptr);
    } else if (s == gensym("close")) {
        to_subpatchers(x, gensym("wclose"), nullptr, nullptr);
    } else if (ac > 0 && av[0].a_type == A_SYM) {
        // Load, shroud and loadunique share this branch, which needs a symbol first; without one
        // nothing happens. For "shroud foo 1 2" the name is foo, the two remaining atoms go along
        // as its arguments, and the fourth argument is false. A plain load passes true and false.
        bool shroud = s == gensym("shroud");
        bool unique = s == gensym("loadunique");
        char saved = lockout_set(1);
        classic_nameload(av[0].a_w.w_sym, ac - 1, av + 1, !shroud, unique);
        // The earlier value goes back rather than a plain 0, so a lockout that was already on
        // stays on after the load.
        lockout_set(saved);
    }
}

void later(t_pcontrol *x, t_symbol *s, long ac, t_atom *av) { defer_low(x, act, s, static_cast<short>(ac), av); }

void *pcontrol_enable(t_pcontrol *x, long n, long m) {
    t_atom a[2];
    atom_setlong(a, static_cast<t_atom_long>(n));
    atom_setlong(a + 1, static_cast<t_atom_long>(m));
    later(x, gensym("enable"), 2, a);
    return nullptr;
}

void *pcontrol_message(t_pcontrol *x, t_symbol *s, long ac, t_atom *av) {
    // The selector goes along unchanged, since act tells the messages apart by it. A selector
    // added in define needs a branch in act, or it is taken for a plain load.
    later(x, s, ac, av);
    return nullptr;
}

void *pcontrol_help(t_pcontrol *, t_symbol *) { return nullptr; }

void *pcontrol_assist(t_pcontrol *, void *, long kind, long, char *dst) {
    classic_assist(dst, "%s",
                   kind == 1 ? " Control Message to Send to Patcher Window" : " Connect to Inlet of Patcher to be Controlled");
    return nullptr;
}

void define() {
    classic_defineclass("pcontrol", nullptr, sizeof(t_pcontrol));
    classic_addflags(CLASS_FLAG_DO_NOT_PURGE);
    classic_addmess(pcontrol_enable, "enable", "\x01\x05");
    classic_addmess(pcontrol_message, "open", "\x08");
    classic_addmess(pcontrol_message, "close", "\x08");
    classic_addmess(pcontrol_message, "load", "\x08");
    classic_addmess(pcontrol_message, "shroud", "\x08");
    classic_addmess(pcontrol_message, "loadunique", "\x08");
    classic_addmess(pcontrol_help, "help", "\x03");
    classic_addmess(pcontrol_assist, "assist", "\x09");
}

}  // namespace

void *pcontrol_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_pcontrol *>(classic_newobject(&g_pcontrol, define));
    if (!x) return nullptr;
    x->patcher = static_cast<t_object *>(gensym("#P")->thing);
    x->outlet = outlet_new(x, nullptr);
    return x;
}

}  // namespace rux
