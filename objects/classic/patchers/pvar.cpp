// "pvar": listens to the outlets of the box with its name in its patcher and passes messages to
// that box's object; it follows the patcher's scripting names.
#include <cstdlib>

#include "rux_atom.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/startup/main.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/outlet.h"
#include "objects/classic/classic.h"
#include "objects/classic/patchers/patcher_events.h"
#include "patcher/document/jpatcher_pvar.h"

namespace rux {

namespace {

// Mirrors a named box: messages into pvar are passed to the target, and the target's outlets are
// joined to pvar's own, so its output comes out here. Creation only notes the name and registers
// with the patcher; the connection is made at loadbang, on a new name, or when the patcher reports
// a box of that name. pvar_connect and pvar_disconnect are the two places that change the
// connected slots before the object is freed, and a filled slot i always pairs with outlet i.
// Neither target nor patcher is owned, so both are checked for life before use.
struct t_pvar {
    t_object ob;
    t_symbol *name;
    t_outlet **connected;  // per outlet: the target's outlet it listens to, or null
    t_object *target;
    t_atom_long count;
    t_outlet **outlets;  // from the left
    char pending;
    t_object *patcher;
};

t_classhandle g_pvar = nullptr;

// A null name and an empty one both mean that pvar has no box to look for.
bool has_name(t_pvar *x) { return x->name && x->name->name[0]; }

void pvar_disconnect(t_pvar *x) {
    if (main_debugswitch && has_name(x)) post("disconnect %s", x->name->name);
    for (t_atom_long i = 0; i < x->count && x->connected; ++i) {
        t_outlet *from = x->connected[i];
        // The slot is emptied before the outlet is looked at, so a second disconnect finds nothing
        // to undo.
        x->connected[i] = nullptr;
        // The target may have gone with its outlets: only a live outlet that still leads here.
        if (from && is_outlet(from) && outlet_isconnectedto(x->outlets[i], from)) outlet_rm(from, x->outlets[i]);
    }
    x->target = nullptr;
}

void pvar_connect(t_pvar *x) {
    // Old links go first, even when the same box is found again; otherwise the new ones would be
    // added on top and the slots would forget the old ones.
    pvar_disconnect(x);
    if (main_debugswitch && has_name(x)) post("pvar_connect %s", x->name->name);
    t_object *box = has_name(x) ? jpatcher_namedbox(x->patcher, x->name) : nullptr;
    if (box) {
        t_object *inner = reinterpret_cast<t_jbox *>(box)->object;
        // A box without a live inner object stands in for it as the target.
        x->target = inner && object_isalive_valid(inner) ? inner : box;
        for (t_atom_long i = 0; i < x->count && x->connected; ++i) {
            t_outlet *from = outlet_nth(x->target, i);
            // The target may have fewer outlets than pvar. With a count of 4 and a target with two
            // outlets, slots 0 and 1 are joined and slots 2 and 3 stay null, which the assist text
            // shows as "Not In Use".
            if (!from) break;
            x->connected[i] = from;
            // Outlet is joined to outlet, so the target's output passes through without any pvar
            // method seeing it.
            outlet_add(from, x->outlets[i]);
        }
    }
    // Cleared even when no box was found. From then on loadbang does nothing, and a box that turns
    // up later is picked up by pvar_boxcame.
    x->pending = 0;
}

t_object *live_target(t_pvar *x) {
    // A dead target is forgotten here, so messages to it are silently dropped. The connected slots
    // are left for pvar_disconnect to clear.
    if (x->target && !object_isalive_valid(x->target)) x->target = nullptr;
    return x->target;
}

void pass(t_pvar *x, t_symbol *s, long ac, t_atom *av) {
    if (t_object *t = live_target(x)) typedmess(t, s, ac, av);
}

void *pvar_bang(t_pvar *x) {
    pass(x, gensym("bang"), 0, nullptr);
    return nullptr;
}

void *pvar_int(t_pvar *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    pass(x, gensym("int"), 1, &a);
    return nullptr;
}

void *pvar_float(t_pvar *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    pass(x, gensym("float"), 1, &a);
    return nullptr;
}

void *pvar_anything(t_pvar *x, t_symbol *s, long ac, t_atom *av) {
    pass(x, s, ac, av);
    return nullptr;
}

void *pvar_loadbang(t_pvar *x) {
    if (main_debugswitch && has_name(x)) post("pvar_loadbang %s", x->name->name);
    // Connects only if nothing has done so since creation; an earlier report of the box or a new
    // name has already cleared the flag.
    if (x->pending) pvar_connect(x);
    return nullptr;
}

void *pvar_setname(t_pvar *x, t_symbol *s) {
    // Symbols are unique, so comparing pointers compares names. The same name leaves the links
    // alone; an empty one drops them, as pvar_connect then finds no box.
    if (s == x->name) return nullptr;
    x->name = s;
    pvar_connect(x);
    return nullptr;
}

// The patcher's news of its named boxes.
void *pvar_boxcame(t_pvar *x, t_symbol *name) {
    if (has_name(x) && name == x->name) pvar_connect(x);
    return nullptr;
}

void *pvar_boxwent(t_pvar *x, t_symbol *name) {
    if (has_name(x) && name == x->name) pvar_disconnect(x);
    return nullptr;
}

void *pvar_assist(t_pvar *x, void *, long kind, long index, char *dst) {
    const char *name = has_name(x) ? x->name->name : "";
    const char *state = live_target(x) ? "Connected" : "Disconnected";
    if (kind == 1) {
        classic_assist(dst, "Messages for Object %s (%s)", name, state);
    } else {
        // The index is checked against the count before the slot is read. Index 0 is shown as
        // output 1.
        bool used = index >= 0 && index < x->count && x->connected && x->connected[index];
        classic_assist(dst, "Object %s (%s) output %ld (%s)", name, state, index + 1, used ? "In Use" : "Not In Use");
    }
    return nullptr;
}

void *pvar_free(t_pvar *x) {
    // The target's outlets that lead here are remembered: undoing needs no lookup.
    if (x->count > 0) pvar_disconnect(x);
    // The arrays may go only after the disconnect, which reads both of them.
    sysmem_freeptr(x->connected);
    sysmem_freeptr(x->outlets);
    x->connected = nullptr;
    x->outlets = nullptr;
    // Pairs with the "addpvar" sent at creation, so that a living patcher does not keep a pointer
    // to a freed pvar.
    if (x->patcher && object_isalive_valid(x->patcher)) object_method(x->patcher, gensym("deletepvar"), x);
    return nullptr;
}

void define() {
    classic_defineclass("pvar", reinterpret_cast<t_method>(pvar_free), sizeof(t_pvar));
    classic_addmess(pvar_int, "int", "\x01");
    classic_addmess(pvar_float, "float", "\x02");
    classic_addmess(pvar_bang, "bang");
    classic_addmess(pvar_anything, "list", "\x08");
    classic_addmess(pvar_anything, "preset", "\x08");
    classic_addmess(pvar_anything, "anything", "\x08");
    classic_addmess(pvar_loadbang, "loadbang");
    classic_addmess(pvar_setname, "setname", "\x07");
    classic_addmess(pvar_boxcame, "pvar_connect", "\x09");
    classic_addmess(pvar_boxwent, "disconnect", "\x09");
    classic_addmess(pvar_assist, "assist", "\x09");
}

}  // namespace

void *pvar_new(t_symbol *, long ac, t_atom *av) {
    t_symbol *name = gensym("");
    // Both arguments are optional: "pvar foo 3" gives the name foo and three outlets, "pvar 3"
    // three outlets without a name, and "pvar foo" one outlet.
    long count = 1;
    long i = 0;
    if (ac > 0 && av[0].a_type == A_SYM) {
        name = av[0].a_w.w_sym;
        i = 1;
    }
    if (i < ac && av[i].a_type == A_LONG) count = av[i].a_w.w_long;
    if (count < 0) {
        error("pvar: bad outlet count argument");
        // A negative count leaves a pvar without outlets or arrays, which still passes messages to
        // its target.
        count = 0;
    }
    auto *x = static_cast<t_pvar *>(classic_newobject(&g_pvar, define, false));
    if (!x) return nullptr;
    x->name = name;
    x->count = static_cast<t_atom_long>(count);
    x->patcher = static_cast<t_object *>(gensym("#P")->thing);
    if (x->patcher && !object_isalive_valid(x->patcher)) x->patcher = nullptr;
    if (x->patcher) object_method(x->patcher, gensym("addpvar"), x);
    if (count > 0) {
        x->connected = reinterpret_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *) * count)));
        x->outlets = reinterpret_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *) * count)));
        if (!x->connected || !x->outlets) {
            // Freeing runs pvar_free with the count already set. If only the outlets array is
            // missing, every connected slot is still null, so the disconnect loop never reads the
            // missing array.
            freeobject(x);
            return nullptr;
        }
        // A new outlet goes to the left of the earlier ones, so they are made from the right: for
        // three outlets k runs 2, 1, 0, and index 0 ends up leftmost.
        for (long k = count - 1; k >= 0; --k) x->outlets[k] = outlet_new(x, nullptr);
    }
    // The box may not exist yet while the patcher is still loading, so the lookup waits for
    // loadbang.
    x->pending = has_name(x) ? 1 : 0;
    return x;
}

}  // namespace rux
