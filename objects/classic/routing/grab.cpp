// "grab": sends a message to another object and catches what that object sends back: while the
// object handles the message, its outlets send into grab's result outlets. The object is the one
// connected to grab's rightmost outlet or, for a named grab, every receive of the name (or the
// object bound to the name).
#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/outlet.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"

namespace rux {

namespace {

struct t_grab {
    t_object ob;
    t_symbol *name;
    t_outlet *grabout;  // null for a named grab
    int32_t count;
};

t_classhandle g_grab = nullptr;

void grab_send(t_grab *x, t_symbol *s, long ac, t_atom *av) {
    t_outlet *first = x->ob.outlets;
    const auto n = static_cast<short>(atoms_count(ac, av));
    if (x->grabout) {
        outlet_grab(x->grabout, first, s, n, av);
        return;
    }
    if (!x->name) return;
    auto *thing = static_cast<t_object *>(x->name->thing);
    if (!thing || !object_isalive_valid(thing)) return;
    if (object_classname(thing) == gensym("through"))
        outlet_grabconnected(thing->outlets, first, s, n, av);
    else
        outlet_grabobject(thing, first, s, n, av);
}

void *grab_bang(t_grab *x) {
    grab_send(x, gensym("bang"), 0, nullptr);
    return nullptr;
}

void *grab_int(t_grab *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    grab_send(x, gensym("int"), 1, &a);
    return nullptr;
}

void *grab_float(t_grab *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    grab_send(x, gensym("float"), 1, &a);
    return nullptr;
}

void *grab_anything(t_grab *x, t_symbol *s, long ac, t_atom *av) {
    grab_send(x, s, ac, av);
    return nullptr;
}

void *grab_set(t_grab *x, t_symbol *s) {
    x->name = s;
    return nullptr;
}

void *grab_assist(t_grab *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", "Message to Send to Object");
    else if (x->grabout && index == x->count)
        classic_assist(dst, "%s", "Connect to Object That Will Receive Message");
    else
        classic_assist(dst, "%s", "Result of Remote Message");
    return nullptr;
}

void define() {
    classic_defineclass("grab", nullptr, sizeof(t_grab));
    classic_addmess(grab_bang, "bang");
    classic_addmess(grab_int, "int", "\x01");
    classic_addmess(grab_float, "float", "\x02");
    classic_addmess(grab_anything, "list", "\x08");
    classic_addmess(grab_anything, "anything", "\x08");
    classic_addmess(grab_set, "set", "\x03");
    classic_addmess(grab_assist, "assist", "\x09");
}

}  // namespace

void *grab_new(long count, t_symbol *name) {
    if (count <= 0) count = 1;
    auto *x = static_cast<t_grab *>(classic_newobject(&g_grab, define));
    if (!x) return nullptr;
    x->name = name && name->name[0] ? name : nullptr;
    x->count = static_cast<int32_t>(count);
    if (!x->name) x->grabout = outlet_new(x, nullptr);
    for (long k = 0; k < count; ++k) outlet_new(x, nullptr);
    return x;
}

}  // namespace rux
