// "pack": one typed slot per inlet; a message into the left inlet sends all slots out as one
// list (or as a message, when the first slot holds a symbol). The other inlets are proxies, which
// tell through which inlet a message came.
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_proxy.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "objects/classic/classic.h"
#include "objects/classic/lists/lists.h"

namespace rux {

namespace {

// The slots array holds count atoms whose types were fixed at creation. Both arrays belong to the
// object and are released in pack_free.
struct t_pack {
    t_object ob;
    int16_t count;
    t_atom *slots;
    void **proxies;  // count - 1, for inlets 1 to count - 1
    long inlet;      // the word the proxies write while they deliver
};

t_classhandle g_pack = nullptr;

// Gives 0 for a message that came straight into the left inlet. It is only meaningful while that
// message is being delivered, so the handlers ask before they send anything out.
long inlet_of(t_pack *x) { return proxy_getinlet(&x->ob); }

// Outputs a copy: an object below may store into the slots while the message travels.
void *pack_output(t_pack *x) {
    std::vector<t_atom> copy(x->slots, x->slots + x->count);
    t_atom *av = copy.data();
    // A symbol in the first slot becomes the message's selector and the rest its arguments: slots
    // foo 1 2 leave as the message foo with the two atoms 1 2. Otherwise 5 1 2 leaves as a list of
    // three.
    if (av[0].a_type == A_SYM)
        outlet_anything(x->ob.outlets, av[0].a_w.w_sym, static_cast<short>(x->count - 1), av + 1);
    else
        outlet_list(x->ob.outlets, gensym("list"), x->count, av);
    return nullptr;
}

// Stores the atoms into the slots from `from` onward, as many as fit.
void store_from(t_pack *x, long from, long ac, const t_atom *av) {
    // Atoms past the last slot are dropped. With three slots, the list 7 8 9 into inlet 1 sets
    // slot 1 to 7 and slot 2 to 8, and 9 is ignored.
    for (long i = 0; i < ac && from + i < x->count; ++i) list_slotstore(&x->slots[from + i], &av[i]);
}

// The slot is stored before the output, so a value into the left inlet is already part of the list
// it triggers.
void store_one(t_pack *x, const t_atom &a) {
    long in = inlet_of(x);
    if (in >= 0 && in < x->count) list_slotstore(&x->slots[in], &a);
    if (in == 0) pack_output(x);
}

void *pack_int(t_pack *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    store_one(x, a);
    return nullptr;
}

void *pack_float(t_pack *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    store_one(x, a);
    return nullptr;
}

void *pack_symbol(t_pack *x, t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s ? s : gensym(""));
    store_one(x, a);
    return nullptr;
}

// A bang into another inlet has no value to store and is ignored.
void *pack_bang(t_pack *x) {
    if (inlet_of(x) == 0) pack_output(x);
    return nullptr;
}

// An empty list into the left inlet stores nothing but still sends the slots out.
void *pack_list(t_pack *x, t_symbol *, long ac, t_atom *av) {
    long in = inlet_of(x);
    if (av) store_from(x, in, ac, av);
    if (in == 0) pack_output(x);
    return nullptr;
}

// Stores like pack_list, starting at the inlet the message came through, but never causes output.
void *pack_set(t_pack *x, t_symbol *, long ac, t_atom *av) {
    if (av) store_from(x, inlet_of(x), ac, av);
    return nullptr;
}

// The selector counts as the first value and the atoms follow it. The message foo 1 2 into the
// left inlet offers foo to slot 0, 1 to slot 1 and 2 to slot 2; if slot 0 is a long slot, foo is
// stored there as 0.
void *pack_anything(t_pack *x, t_symbol *s, long ac, t_atom *av) {
    // Without this the word "list" itself would be stored as a value and push the real atoms one
    // slot to the right.
    if (s == gensym("list")) return pack_list(x, s, ac, av);
    long in = inlet_of(x);
    if (in >= 0 && in < x->count) {
        t_atom sel;
        atom_setsym(&sel, s ? s : gensym(""));
        list_slotstore(&x->slots[in], &sel);
    }
    if (av) store_from(x, in + 1, ac, av);
    if (in == 0) pack_output(x);
    return nullptr;
}

// Counts from 1, so nth 1 sends slots[0] alone; numbers outside 1 to count are ignored. The atom
// is copied before it is sent.
void *pack_nth(t_pack *x, long n) {
    if (n < 1 || n > x->count) return nullptr;
    const t_atom a = x->slots[n - 1];
    switch (a.a_type) {
    case A_LONG: outlet_int(x->ob.outlets, a.a_w.w_long); break;
    case A_FLOAT: outlet_float(x->ob.outlets, a.a_w.w_float); break;
    default: outlet_anything(x->ob.outlets, a.a_w.w_sym, 0, nullptr); break;
    }
    return nullptr;
}

void *pack_send(t_pack *x, t_symbol *, long ac, t_atom *av) {
    if (inlet_of(x) != 0) return nullptr;
    t_object *thing = nullptr;
    // Two cases end here: a missing or wrong first atom, for which the error is already posted,
    // and a name that currently has no object, which passes without a message.
    if (!classic_sendtarget(ac, av, &thing) || !thing) return nullptr;
    // Copied for the same reason as in pack_output: the receiver may reach this object and store
    // into its slots.
    std::vector<t_atom> copy(x->slots, x->slots + x->count);
    if (copy[0].a_type == A_SYM)
        typedmess(thing, copy[0].a_w.w_sym, x->count - 1, copy.data() + 1);
    else
        getfn(thing, gensym("list"))(thing, gensym("list"), static_cast<long>(x->count), copy.data());
    return nullptr;
}

// Answers a preset store: the object, its class name, "list" and the slots, which a recall
// stores and sends out.
void *pack_preset(t_pack *x) {
    // Without a buffer bound to this symbol there is nowhere to write, so the request is ignored.
    auto *buffer = static_cast<t_binbuf *>(gensym("_preset")->thing);
    if (!buffer) return nullptr;
    // The three extra places hold the object, its class name and the selector. Two slots holding 1
    // and 2 therefore give five atoms, with the values at positions 3 and 4.
    std::vector<t_atom> message(static_cast<size_t>(x->count) + 3);
    atom_setobj(&message[0], x);
    atom_setsym(&message[1], object_classname(&x->ob));
    atom_setsym(&message[2], gensym("list"));
    for (int16_t i = 0; i < x->count; ++i) message[static_cast<size_t>(i) + 3] = x->slots[i];
    binbuf_insert(buffer, nullptr, static_cast<long>(message.size()), message.data());
    return nullptr;
}

const char *slot_typename(const t_atom &a) {
    switch (a.a_type) {
    case A_LONG: return "int";
    case A_FLOAT: return "float";
    case A_SYM: return "symbol";
    default: return "???";
    }
}

// Inlet 0 is described as element 1, since the texts count from 1. An inlet index outside the
// slots leaves the buffer as it was.
void *pack_assist(t_pack *x, void *, long kind, long index, char *dst) {
    if (kind != 1)
        classic_assist(dst, "%s", "Combined list from Inputs");
    else if (index == 0)
        classic_assist(dst, "%s to be Element 1 In List, Causes Output", slot_typename(x->slots[0]));
    else if (index > 0 && index < x->count)
        classic_assist(dst, "%s to be Element %ld In List", slot_typename(x->slots[index]), index + 1);
    return nullptr;
}

void *pack_free(t_pack *x) {
    // The proxies are objects of their own and have to be freed while the array that points to
    // them still exists.
    if (x->proxies)
        for (int16_t i = 0; i + 1 < x->count; ++i)
            if (x->proxies[i]) freeobject(static_cast<t_object *>(x->proxies[i]));
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->slots);
    x->proxies = nullptr;
    x->slots = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("pack", reinterpret_cast<t_method>(pack_free), sizeof(t_pack));
    classic_addmess(pack_bang, "bang");
    classic_addmess(pack_int, "int", "\x01");
    classic_addmess(pack_float, "float", "\x02");
    classic_addmess(pack_symbol, "symbol", "\x03");
    classic_addmess(pack_list, "list", "\x08");
    classic_addmess(pack_set, "set", "\x08");
    classic_addmess(pack_anything, "anything", "\x08");
    classic_addmess(pack_nth, "nth", "\x01");
    classic_addmess(pack_send, "send", "\x08");
    classic_addmess(pack_preset, "preset");
    classic_addmess(pack_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void *pack_new(t_symbol *, long ac, t_atom *av) {
    std::vector<t_atom> slots = list_slots(ac, av);
    auto *x = static_cast<t_pack *>(classic_newobject(&g_pack, define));
    if (!x) return nullptr;
    const auto count = static_cast<int16_t>(slots.size());
    x->slots = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom) * slots.size())));
    // Cleared, so that pack_free can skip places that hold no proxy. It has one place more than
    // there are proxies, and the last stays null.
    x->proxies = reinterpret_cast<void **>(sysmem_newptrclear(static_cast<long>(sizeof(void *) * slots.size())));
    if (!x->slots || !x->proxies) {
        freeobject(&x->ob);
        return nullptr;
    }
    for (size_t i = 0; i < slots.size(); ++i) x->slots[i] = slots[i];
    x->count = count;
    outlet_new(x, nullptr);
    // Inlets are made from the right. With three slots, the proxy for inlet 2 comes first and goes
    // to proxies[1], then the one for inlet 1 goes to proxies[0]; inlet 0 is the object's own.
    for (int16_t i = static_cast<int16_t>(count - 1); i >= 1; --i) x->proxies[i - 1] = proxy_new(x, i, &x->inlet);
    return x;
}

}  // namespace rux
