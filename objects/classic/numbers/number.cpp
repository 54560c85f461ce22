// "int" (alias "i") and "float" (alias "f"): one stored number, output on bang, and passed to
// a named object by "send".
#include "objects/classic/numbers/storage.h"

#include "rux_atom.h"
#include "rux_classic.h"
#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"

namespace rux {

namespace {

// Stores a single number for two classes that mirror each other, one holding an int and one a
// double. The left inlet stores and outputs, the right inlet and set store silently, bang repeats
// the value, and send delivers it straight to a named object. The classes share only the assist
// handler; int_new and float_new each create an object from their own handle and message table.
struct t_int {
    t_object ob;
    t_atom_long value;
};

struct t_float {
    t_object ob;
    double value;
};

t_classhandle g_int = nullptr;
t_classhandle g_float = nullptr;

const char *const kAssistIn[] = {" bang Outputs Value, int Sets and Outputs Value", " Set Value Without Output", nullptr};

void *number_assist(t_object *, void *, long kind, long index, char *dst) {
    classic_assist(dst, "%s", kind == 1 ? classic_pick(kAssistIn, index) : " Value");
    return nullptr;
}

// Each send is made in place of a return (see the operators).
void *int_bang(t_int *x) {
    return outlet_int(x->ob.outlets, x->value);
}

void *int_int(t_int *x, long n) {
    // The value is stored before it goes out, so a bang coming back during the output already
    // finds the new number.
    x->value = static_cast<t_atom_long>(n);
    return outlet_int(x->ob.outlets, x->value);
}

// Converts first, so the stored value never holds a fraction.
void *int_float(t_int *x, double f) { return int_int(x, float_to_long(f)); }

// Registered both as in1 and as set, so the right inlet and the set message behave alike.
void *int_set(t_int *x, long n) {
    x->value = static_cast<t_atom_long>(n);
    return nullptr;
}

void *int_send(t_int *x, t_symbol *, long ac, t_atom *av) {
    t_object *thing = nullptr;
    if (!classic_sendtarget(ac, av, &thing)) return nullptr;
    // The atom after the target's name is an optional new value: with 5 there, 5 is stored and
    // then sent. Only an int is taken; with a float, the value already stored is sent.
    if (ac >= 2 && av[1].a_type == A_LONG) x->value = av[1].a_w.w_long;
    // When classic_sendtarget succeeds but gives no object, a new value has still been stored and
    // only the delivery is left out.
    if (thing) getfn(thing, gensym("int"))(thing, static_cast<long>(x->value));
    return nullptr;
}

void int_define() {
    classic_defineclass("int", nullptr, sizeof(t_int));
    classic_addmess(int_bang, "bang");
    classic_addmess(int_int, "int", "\x01");
    classic_addmess(int_float, "float", "\x02");
    classic_addmess(int_set, "in1", "\x01");
    classic_addmess(int_set, "set", "\x01");
    classic_addmess(int_send, "send", "\x08");
    classic_addmess(number_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

void *float_bang(t_float *x) {
    return outlet_float(x->ob.outlets, x->value);
}

void *float_float(t_float *x, double f) {
    // The double is kept as received, without rounding.
    x->value = f;
    return outlet_float(x->ob.outlets, x->value);
}

// Goes through float_float, so an int is stored and sent on as a float.
void *float_int(t_float *x, long n) { return float_float(x, static_cast<double>(n)); }

void *float_set(t_float *x, double f) {
    x->value = f;
    return nullptr;
}

void *float_send(t_float *x, t_symbol *, long ac, t_atom *av) {
    t_object *thing = nullptr;
    if (!classic_sendtarget(ac, av, &thing)) return nullptr;
    // Unlike int_send, this takes an int or a float, and atom_getfloat turns either into a float.
    if (ac >= 2 && (av[1].a_type == A_LONG || av[1].a_type == A_FLOAT)) x->value = atom_getfloat(&av[1]);
    if (thing) {
        t_atom a;
        // The number travels as an atom through typedmess, where int_send calls the method pointer
        // itself with a long.
        atom_setfloat(&a, x->value);
        typedmess(thing, gensym("float"), 1, &a);
    }
    return nullptr;
}

void float_define() {
    classic_defineclass("float", nullptr, sizeof(t_float));
    classic_addmess(float_bang, "bang");
    classic_addmess(float_int, "int", "\x01");
    classic_addmess(float_float, "float", "\x02");
    classic_addmess(float_set, "in1", "\x02");
    classic_addmess(float_set, "set", "\x02");
    classic_addmess(float_send, "send", "\x08");
    classic_addmess(number_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

// The starting value is only stored; nothing goes out until a bang, a number or a send message
// arrives.
void *int_new(long value) {
    auto *x = static_cast<t_int *>(classic_newobject(&g_int, int_define));
    if (!x) return nullptr;
    x->value = static_cast<t_atom_long>(value);
    outlet_new(x, "int");
    intin(x, 1);
    return x;
}

void *float_new(double value) {
    auto *x = static_cast<t_float *>(classic_newobject(&g_float, float_define));
    if (!x) return nullptr;
    x->value = value;
    outlet_new(x, "float");
    // This inlet is declared as float to match float_set's registration for in1; the int class
    // uses intin for the same purpose.
    inlet4(x, x, "float", "in1");
    return x;
}

}  // namespace rux
