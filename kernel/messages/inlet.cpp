// Inlets: the additional inputs of an object, their message handlers with type checks and
// conversions, the record of outlets connected to them, and the standard list delivery.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_resource.h"
#include "rux_symbol.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "outlet.h"
#include "kernel/objects/tinyclass.h"
#include "platform/threads/plat_thread.h"
#include "system/info/post.h"

namespace rux {

namespace {

t_class *g_inlet_class = nullptr;
t_class *g_container_class = nullptr;

// Serves both inlets and obex containers. A remaining obex table is freed with the record, then
// the record is unlinked from its owner's list. A null owner skips the unlinking: inlet_alloc and
// inlet_append clear the owner of a container before freeing it, since they mend the list
// themselves.
void *inlet_free(t_inlet *x) {
    if (x->obexholder) {
        t_hashtab *obex = x->obexholder;
        // The field is emptied before the table is freed, so nothing that runs during the free can
        // reach the table through x.
        x->obexholder = nullptr;
        freeobject(obex);
    }
    t_object *owner = x->owner;
    if (!owner || !object_isalive_valid(owner)) return nullptr;
    // link points at the pointer that leads to the current record, so removing the head and
    // removing a later inlet are the same assignment.
    t_inlet **link = &owner->inlets;
    while (*link && *link != x) link = &(*link)->next;
    if (*link)
        *link = x->next;
    else
        post_bug("inlet: %s: didn't find it", object_classname(owner)->name);
    return nullptr;
}

// The receiver's method for a selector, reporting a missing one as getfn does.
t_method receiver_method(t_inlet *x, const char *selector) {
    return getfn(static_cast<t_object *>(x->receiver), gensym(selector));
}

// gensym gives one symbol per name, so comparing pointers compares names.
bool typed_as(t_inlet *x, const char *name) { return x->type == gensym(name); }

// The inlets below pass their message on to their owner, which counts as busy meanwhile as a
// receiver of a send does.

void *in_bang(t_inlet *x) {
    BusyScope busy(x->owner);
    // The handlers from here to in_anything share one scheme. Without a type, the receiver's
    // method is looked up for each message, and a null receiver drops the message silently. With a
    // type, the method stored by inlet_make is called directly, and a message that neither matches
    // nor converts is reported against the owner.
    if (!x->type) {
        if (x->receiver) receiver_method(x, "bang")(x->receiver);
    } else if (typed_as(x, "bang")) {
        x->method(x->receiver);
    } else {
        object_error(x->owner, "inlet: bang: wrong message %s", x->type->name);
    }
    return nullptr;
}

void *in_int(t_inlet *x, long n) {
    BusyScope busy(x->owner);
    if (!x->type) {
        if (x->receiver) receiver_method(x, "int")(x->receiver, n);
    } else if (typed_as(x, "int")) {
        x->method(x->receiver, n);
    } else if (typed_as(x, "float")) {
        // The cast matters: the stored method is called without a prototype for its arguments, and
        // a float handler expects a double.
        x->method(x->receiver, static_cast<double>(n));
    } else {
        object_error(x->owner, "inlet: int: wrong message or type %s", x->type->name);
    }
    return nullptr;
}

void *in_float(t_inlet *x, double f) {
    BusyScope busy(x->owner);
    if (!x->type) {
        if (x->receiver) receiver_method(x, "float")(x->receiver, f);
    } else if (typed_as(x, "float")) {
        x->method(x->receiver, f);
    } else if (typed_as(x, "int")) {
        // The reverse conversion for an int handler, which expects a long argument.
        x->method(x->receiver, static_cast<long>(float_to_long(f)));
    } else {
        object_error(x->owner, "inlet: float: wrong message or type %s", x->type->name);
    }
    return nullptr;
}

void *in_fixfix(t_inlet *x, long a, long b) {
    BusyScope busy(x->owner);
    if (!x->type) {
        if (x->receiver) receiver_method(x, "fixfix")(x->receiver, a, b);
    } else if (typed_as(x, "fixfix")) {
        x->method(x->receiver, a, b);
    } else {
        object_error(x->owner, "inlet: fixfix: wrong message or type %s", x->type->name);
    }
    return nullptr;
}

void *in_list(t_inlet *x, t_symbol *, long ac, t_atom *av) {
    BusyScope busy(x->owner);
    t_symbol *list = gensym("list");
    if (!x->type) {
        if (x->receiver) typedmess(static_cast<t_object *>(x->receiver), list, ac, av);
    } else if (x->type == list) {
        // The handler gets the symbol list as its selector, whatever selector came in.
        x->method(x->receiver, list, ac, av);
    } else {
        object_error(x->owner, "inlet: list: wrong message or type");
    }
    return nullptr;
}

void *in_anything(t_inlet *x, t_symbol *s, long ac, t_atom *av) {
    BusyScope busy(x->owner);
    if (!x->type) {
        if (x->receiver) typedmess(static_cast<t_object *>(x->receiver), s, ac, av);
    } else if (s == x->type) {
        // Here the type is itself the selector that the inlet accepts, so any other message is
        // refused.
        x->method(x->receiver, s, ac, av);
    } else {
        object_error(x->owner, "inlet: wrong message or type");
    }
    return nullptr;
}

// The connection check: 0 accepts an outlet of that type.
void *in_checkin(t_inlet *x, t_symbol *type) {
    // An untyped inlet takes everything. Int and float outlets are interchangeable, and a list
    // outlet may go to an int or float inlet, but not the other way: an int outlet on a list inlet
    // gives 1.
    if (!x->type || type == x->type) return nullptr;
    t_symbol *i = gensym("int"), *f = gensym("float"), *l = gensym("list");
    if ((type == i && x->type == f) || (type == f && x->type == i) || (type == l && (x->type == i || x->type == f)))
        return nullptr;
    return reinterpret_cast<void *>(1);
}

// Makes an inlet that is in no list yet; linking it is up to the caller.
t_inlet *inlet_make(t_class *c, t_symbol *selector, void *owner, void *receiver, t_symbol *type) {
    auto *x = static_cast<t_inlet *>(object_alloc(c));
    if (!x) return nullptr;
    x->receiver = receiver;
    x->owner = static_cast<t_object *>(owner);
    x->type = type;
    // The method is resolved once, from the receiver given here, and only typed inlets call it.
    // Without a selector a typed inlet gets nothing_method in its place.
    x->method = selector ? getfn(static_cast<t_object *>(receiver), selector) : nothing_method();
    x->next = nullptr;
    x->incoming = nullptr;
    x->flags = 0;
    x->obexholder = nullptr;
    return x;
}

}  // namespace

t_class *inlet_class() {
    if (g_inlet_class) return g_inlet_class;
    return tinyclass_define(&g_inlet_class, "inlet", sizeof(t_inlet), reinterpret_cast<t_method>(inlet_free), true,
                            {{"bang", reinterpret_cast<t_method>(in_bang), ""},
                             {"int", reinterpret_cast<t_method>(in_int), "\x01"},
                             {"float", reinterpret_cast<t_method>(in_float), "\x02"},
                             {"fixfix", reinterpret_cast<t_method>(in_fixfix), "\x01\x01"},
                             {"list", reinterpret_cast<t_method>(in_list), "\x08"},
                             {"anything", reinterpret_cast<t_method>(in_anything), "\x08"},
                             {"checkin", reinterpret_cast<t_method>(in_checkin), "\x09"}});
}

// Containers share t_inlet's layout and free function, so one can stand in owner->inlets to hold
// the obex table of an object without inlets. The class has no message handlers.
t_class *obex_container_class() {
    if (g_container_class) return g_container_class;
    return tinyclass_define(&g_container_class, "obex_container", sizeof(t_inlet), reinterpret_cast<t_method>(inlet_free),
                            true, {});
}

t_inlet *obex_container_new(t_object *owner) {
    auto *x = static_cast<t_inlet *>(object_alloc(obex_container_class()));
    if (!x) return nullptr;
    // Only the fields after the header are cleared, as object_alloc has already set up the header.
    // The container is not linked into the owner's list here.
    std::memset(reinterpret_cast<char *>(x) + sizeof(t_tinyobject), 0, sizeof(t_inlet) - sizeof(t_tinyobject));
    x->owner = owner;
    x->receiver = owner;
    return x;
}

bool is_inlet(const void *x) { return g_inlet_class && object_isalive_valid(x) && object_class_of(x) == g_inlet_class; }

bool is_obex_container(const void *x) {
    return g_container_class && object_valid(x) && object_class_of(x) == g_container_class;
}

// Puts the new inlet at the head of the list, so those already there move up by one: the former
// inlet 1 becomes inlet 2. The obex table moves along, because it stays with whichever record is
// first.
t_inlet *inlet_alloc(t_symbol *selector, void *owner, void *receiver, t_symbol *type) {
    t_inlet *x = inlet_make(inlet_class(), selector, owner, receiver, type);
    if (!x || !owner) return x;
    auto *o = static_cast<t_object *>(owner);
    t_inlet *first = o->inlets;
    if (first && is_obex_container(first)) {
        // The table has to be taken over and the container's field cleared before freeobject, or
        // inlet_free would destroy the table with the container.
        x->obexholder = first->obexholder;
        first->obexholder = nullptr;
        first->owner = nullptr;  // it no longer heads the owner's list
        o->inlets = nullptr;
        freeobject(first);
        first = nullptr;
    } else if (first && first->obexholder) {
        x->obexholder = first->obexholder;
        first->obexholder = nullptr;
    }
    x->next = first;
    o->inlets = x;
    return x;
}

// A non-null record adds a connection, a null one removes it. Each entry holds the outlet's own
// record in data1 and the outlet in data2; new entries go to the front, so a removal takes the
// latest one for that outlet.
void inlet_notify(t_outlet *outlet, t_inlet *inlet, t_dll *record) {
    if (record) {
        if (!is_outlet(outlet)) {
            error("inlet: can only be connected to outlets");
            return;
        }
        t_dll *d = dll_new(inlet->incoming);
        if (!d) return;
        d->data1 = record;
        d->data2 = outlet;
        inlet->incoming = d;
        return;
    }
    for (t_dll *d = inlet->incoming; d; d = d->next)
        if (d->data2 == outlet) {
            // The head moves on before the entry is freed, otherwise incoming would point at freed
            // memory.
            if (inlet->incoming == d) inlet->incoming = d->next;
            freeobject(d);
            return;
        }
    post_bug("disconnect: not in inlet");
    inlet_dump(inlet);
}

void inlet_dump(t_inlet *inlet) {
    post("inlet:");
    for (t_dll *d = inlet->incoming; d; d = d->next) {
        post("%s", " ");
        t_outlet *o = static_cast<t_outlet *>(d->data2);
        post("%s", object_classname(o ? o->owner : nullptr)->name);
    }
}

// Serves as a float handler for an object by passing the converted number to its int method.
void *float_as_int(t_object *x, double f) {
    egetfn(x, gensym("int"))(x, static_cast<long>(float_to_long(f)));
    return nullptr;
}

void record_callback(t_callback_record *record) {
    if (record && record->callback) record->callback(record->userdata, record, 4L);
}

// Appends untyped inlets and returns how many were made, which is less than count when an
// allocation fails.
long inlet_appendmany(void *owner, void *receiver, long count) {
    if (!owner || count <= 0) return 0;
    // The first goes through inlet_append, which also takes the obex container's place.
    t_inlet *last = inlet_append(owner, receiver, nullptr, nullptr);
    if (!last) return 0;
    while (last->next) last = last->next;
    long made = 1;
    // Keeping the last inlet at hand spares a walk of the whole list for each new one, which
    // repeated inlet_append calls would need.
    for (; made < count; ++made) {
        t_inlet *x = inlet_make(inlet_class(), nullptr, owner, receiver, nullptr);
        if (!x) break;
        last->next = x;
        last = x;
    }
    return made;
}

}  // namespace rux

using namespace rux;

extern "C" {

// Adds the inlet at the end of the list, so existing inlets keep their numbers. The type comes
// before the selector here, unlike in inlet_alloc. With a null owner the inlet is returned
// unlinked.
RUX_API t_inlet *inlet_append(void *owner, void *receiver, t_symbol *type, t_symbol *selector) {
    t_inlet *x = inlet_make(inlet_class(), selector, owner, receiver, type);
    if (!x || !owner) return x;
    auto *o = static_cast<t_object *>(owner);
    t_inlet *first = o->inlets;
    if (first && is_obex_container(first)) {
        if (first->next) error("%s: inlet obex_container should be only inlet, but is not", object_classname(o)->name);
        x->obexholder = first->obexholder;
        first->obexholder = nullptr;
        first->owner = nullptr;
        // Inlets found behind the container are kept, and the new one goes after them.
        o->inlets = first->next;
        freeobject(first);
    }
    t_inlet **link = &o->inlets;
    while (*link) link = &(*link)->next;
    *link = x;
    return x;
}

RUX_API long inlet_count(void *x) {
    if (!object_valid(x)) return 0;
    auto *o = static_cast<t_object *>(x);
    if (is_obex_container(o->inlets)) return 0;
    // The object itself counts as the leftmost inlet unless its class is marked noinlet: two
    // additional inlets give 3, or 2 with the mark.
    long n = messlist_header(o->messlist)->noinlet ? 0 : 1;
    for (t_inlet *i = o->inlets; i; i = i->next) ++n;
    return n;
}

RUX_API void *inlet_nth(void *x, long n) {
    if (!object_valid(x) || n < 0) return nullptr;
    auto *o = static_cast<t_object *>(x);
    if (is_obex_container(o->inlets)) return nullptr;
    // Number 0 is the object itself and 1 the first additional inlet. For n = 2 the loop below
    // steps once and stops at the second; a number past the end gives null.
    if (n == 0) return x;
    t_inlet *i = o->inlets;
    while (i && --n > 0) i = i->next;
    return i;
}

// Only the receiver changes. A typed inlet goes on calling the method found at its creation, so
// the new receiver must suit that method.
RUX_API void inlet_to(t_inlet *x, void *receiver) {
    if (x) x->receiver = receiver;
}

// An object's own list method takes precedence. Otherwise the atoms are spread over the inlets: 5
// 6.5 7 sends 6.5 to the first additional inlet, 7 to the second, and finally 5 to the object
// itself.
RUX_API void *stdlist(t_object *x, t_symbol *s, short ac, t_atom *av) {
    if (ac <= 0 || !av || !object_valid(x)) return nullptr;
    t_class *c = object_class_of(x);
    t_symbol *list = gensym("list");
    if (c->tiny) {
        getfn(x, list)(x, s, static_cast<long>(ac), av);
        return nullptr;
    }
    if (t_method m = zgetfn(x, list)) {
        m(x, s, static_cast<long>(ac), av);
        return nullptr;
    }
    t_inlet *in = x->inlets;
    if (is_obex_container(in)) in = nullptr;
    // Atoms beyond the last inlet are ignored. An atom that is neither int nor float is not
    // delivered but still uses up its inlet.
    for (short i = 1; i < ac && in; ++i, in = in->next) {
        if (av[i].a_type == A_LONG)
            in_int(in, av[i].a_w.w_long);
        else if (av[i].a_type == A_FLOAT)
            in_float(in, av[i].a_w.w_float);
    }
    // The object's own value comes last, so its int or float method runs with the other inlets
    // already set.
    if (av[0].a_type == A_LONG)
        getfn(x, gensym("int"))(x, static_cast<long>(av[0].a_w.w_long));
    else if (av[0].a_type == A_FLOAT)
        getfn(x, gensym("float"))(x, static_cast<double>(av[0].a_w.w_float));
    return nullptr;
}

RUX_API void stdinletinfo(t_object *, void *, long index, char *t) {
    // Index 0 leaves *t as the caller set it.
    if (t && index != 0) *t = 1;
}

RUX_API void assist_string(short id, long kind, long number, short firstin, short firstout, char *dst, ...) {
    if (!dst) return;
    char item[256];
    item[0] = 0;
    // Kind 1 counts from firstin, any other kind from firstout: firstin 5 and number 2 pick item
    // 7.
    short index = static_cast<short>(kind == 1 ? firstin + number : firstout + number);
    if (stringlist_getitem(id, index, item) != 0) return;
    va_list ap;
    va_start(ap, dst);
    // The string item is the format, so the arguments after dst must match its conversions. dst
    // needs room for 256 bytes and stays untouched when the item is not found.
    std::vsnprintf(dst, 256, item, ap);
    va_end(ap);
}

// Removes the current thread's most recent entry and returns its id, or 0 when it has none.
RUX_API long proxy_popthread(void *stack) {
    if (!stack) return 0;
    auto *words = static_cast<long *>(stack);  // capacity, count, then the ids
    long count = words[1];
    if (count <= 0) return 0;
    long id = static_cast<long>(plat::thread_currentid());
    for (long i = count - 1; i >= 0; --i) {
        if (words[2 + i] != id) continue;
        // Closing the gap keeps the other entries in order: for thread 7, the ids 7 9 7 4 become 7
        // 9 4.
        for (long j = i; j < count - 1; ++j) words[2 + j] = words[3 + j];
        words[1] = count - 1;
        return id;
    }
    return 0;
}

}  // extern "C"
