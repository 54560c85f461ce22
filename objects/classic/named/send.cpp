// "send" (alias "s"): whatever it receives goes out of its name's binding object to every
// receive of the name.
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "objects/classic/classic.h"
#include "objects/classic/named/named.h"

namespace rux {

namespace {

// Relays messages into the outlet of the binding object its name shares, so a send has no outlet
// of its own. send_new takes a reference on that binding before it creates the object, and
// send_free gives it back; in between, the handlers use the binding without checking it. A preset
// request is different: it collects what the receivers answer in a temporary buffer and rewrites
// those answers so that they are addressed to this send.
struct t_send {
    t_object ob;
    t_through *binding;
};

t_classhandle g_send = nullptr;

// The binding gets a single outlet in through_acquire, so the head of its outlet list is the one
// that leads to the receives.
t_outlet *out(t_send *x) { return x->binding->ob.outlets; }

void *send_bang(t_send *x) {
    outlet_bang(out(x));
    return nullptr;
}

void *send_int(t_send *x, long n) {
    outlet_int(out(x), static_cast<t_atom_long>(n));
    return nullptr;
}

void *send_float(t_send *x, double f) {
    outlet_float(out(x), f);
    return nullptr;
}

void *send_list(t_send *x, t_symbol *s, long ac, t_atom *av) {
    outlet_list(out(x), s, static_cast<short>(ac), av);
    return nullptr;
}

void *send_anything(t_send *x, t_symbol *s, long ac, t_atom *av) {
    outlet_anything(out(x), s, static_cast<short>(ac), av);
    return nullptr;
}

// Appends each message of `from` to `to` as a message addressed to this send object.
void readdress(t_send *x, t_binbuf *from, t_binbuf *to) {
    std::vector<t_atom> message;
    long typeindex = 0, valueoffset = 0;
    t_atom a;
    auto flush = [&] {
        // Slots 0 and 1 are overwritten, so a shorter message has no room for the new address and
        // is dropped. Atoms a, b, 5 become x, send, 5.
        if (message.size() >= 2) {
            atom_setobj(&message[0], x);
            atom_setsym(&message[1], gensym("send"));
            binbuf_insert(to, nullptr, static_cast<long>(message.size()), message.data());
        }
        message.clear();
    };
    while (binbuf_getatom(from, &typeindex, &valueoffset, &a) == 0) {
        if (a.a_type == A_SEMI)
            flush();
        else
            message.push_back(a);
    }
    // Picks up a last message that has no closing semicolon; after a closed one the vector is
    // empty and this call adds nothing.
    flush();
}

// The objects below every receive answer "preset" into a buffer of their own; their answers
// join the current buffer as messages to this send, which passes them on at recall.
void *send_preset(t_send *x) {
    t_symbol *current = gensym("_preset");
    auto *previous = static_cast<t_binbuf *>(current->thing);
    t_binbuf *temp = binbuf_new();
    if (!temp) return nullptr;
    // While the request travels, the symbol points to the temporary buffer, so answers written
    // through it stay apart from those already in the outer buffer.
    current->thing = temp;
    outlet_anything(out(x), gensym("preset"), 0, nullptr);
    if (previous) readdress(x, temp, previous);
    // The outer buffer, or null, is put back before the temporary one is freed; otherwise the
    // symbol would point to freed memory.
    current->thing = previous;
    freeobject(temp);
    return nullptr;
}

void *send_dblclick(t_send *x) {
    namemenu_show(x->binding);
    return nullptr;
}

// Accepts the message and passes nothing on to the receives.
void *send_checkin(t_send *) { return nullptr; }

void *send_assist(t_send *x, void *, long kind, long, char *dst) {
    if (kind == 1)
        classic_assist(dst, "Message to Send to receive %s", x->binding->name->name);
    else
        classic_assist(dst, "%s", "");
    return nullptr;
}

// The object leaves the named-object registry first, because releasing the binding may free it
// when this was the last user.
void *send_free(t_send *x) {
    namedobject_remove(&x->ob);
    through_release(x->binding);
    x->binding = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("send", reinterpret_cast<t_method>(send_free), sizeof(t_send));
    classic_addmess(send_bang, "bang");
    classic_addmess(send_int, "int", "\x01");
    classic_addmess(send_float, "float", "\x02");
    classic_addmess(send_list, "list", "\x08");
    classic_addmess(send_anything, "anything", "\x08");
    classic_addmess(send_preset, "preset");
    classic_addmess(send_dblclick, "dblclick", "\x09");
    classic_addmess(send_checkin, "checkin", "\x09");
    classic_addmess(send_assist, "assist", "\x09");
}

}  // namespace

// The binding comes first, so a null name or a name held by another kind of object fails before a
// send exists.
void *send_new(t_symbol *name) {
    t_through *binding = through_acquire(name);
    if (!binding) {
        error("%s: already exists", name ? name->name : "");
        return nullptr;
    }
    auto *x = static_cast<t_send *>(classic_newobject(&g_send, define));
    if (!x) {
        // Gives back the reference just taken; if this call also created the binding, the count
        // goes from 1 to 0 and the binding is freed.
        through_release(binding);
        return nullptr;
    }
    x->binding = binding;
    namedobject_add(&x->ob);
    return x;
}

}  // namespace rux
