// Grabbing: an object processes a message while its own output goes to the outlets of the
// grabbing object. The target's outlets take over, for the duration of the call, the
// connections and types of the grabbing object's outlets, paired from the left.
#include <vector>

#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "outlet.h"

namespace rux {

namespace {

struct SavedOutlet {
    t_outlet *outlet;
    t_dll *connections;
    t_symbol *type;
    void *cache[2];
};

constexpr size_t kMaxPairs = 60;

// Points the target's outlets, from the leftmost, at the connections of the grabbing object's
// outlets (from `first`, stopping at `stop`), has `receiver` (the target, or one of its outlets)
// handle the message, and restores the target's outlets.
void grab_redirectcall(t_object *target, t_object *receiver, t_outlet *first, t_outlet *stop, t_symbol *s, short ac,
                       t_atom *av) {
    std::vector<SavedOutlet> saved;
    t_outlet *mine = first;
    for (t_outlet *theirs = target->outlets; theirs && mine && mine != stop && saved.size() < kMaxPairs;
         theirs = theirs->next, mine = mine->next) {
        saved.push_back({theirs, theirs->connections, theirs->type, {theirs->cache[0], theirs->cache[1]}});
        theirs->connections = mine->connections;
        theirs->type = mine->type;
        theirs->cache[0] = theirs->cache[1] = nullptr;
    }
    if (t_messlist *m = typedmess_findmethod(receiver, s, 0)) typedmess_callmethod(receiver, m, s, ac, av);
    for (SavedOutlet &o : saved) {
        o.outlet->connections = o.connections;
        o.outlet->type = o.type;
        o.outlet->cache[0] = o.cache[0];
        o.outlet->cache[1] = o.cache[1];
    }
}

// The object a grabbing outlet's connection leads to. Only an object's leftmost inlet takes a
// grab: a connection to any other inlet is refused (for a class without a leftmost inlet of its
// own, its first inlet stands in for it).
t_object *grab_target(void *dest) {
    if (!is_inlet(dest)) return static_cast<t_object *>(dest);
    auto *inlet = static_cast<t_inlet *>(dest);
    t_object *owner = inlet->owner;
    const bool leftmost = object_isalive_valid(owner) && messlist_header(owner->messlist)->noinlet &&
                          static_cast<void *>(owner->inlets) == dest;
    if (!leftmost) {
        error("grab: can only connect to leftmost inlet");
        return nullptr;
    }
    return owner;
}

}  // namespace

// The grab object's two entries (internal): `x` is the grabbing outlet, `first` the grabbing
// object's first outlet.
void outlet_grab(t_outlet *x, t_outlet *first, t_symbol *s, short ac, t_atom *av) {
    if (!x) return;
    for (t_dll *d = x->connections; d; d = d->next) {
        if (d->flags & kDllRemoved) continue;
        if (t_object *target = grab_target(d->data1)) grab_redirectcall(target, target, first, x, s, ac, av);
    }
}

void outlet_grabobject(t_object *target, t_outlet *first, t_symbol *s, short ac, t_atom *av) {
    if (target && object_isalive_valid(target)) grab_redirectcall(target, target, first, nullptr, s, ac, av);
}

// A binding object's connections lead to the outlets of the receives of its name: each receive
// puts the message out while its outlets send into the grabbing object's outlets, so that what
// the receive puts out is the grab's result and goes nowhere else.
void outlet_grabconnected(t_outlet *x, t_outlet *first, t_symbol *s, short ac, t_atom *av) {
    if (!x) return;
    for (t_dll *d = x->connections; d; d = d->next) {
        if (d->flags & kDllRemoved || !is_outlet(d->data1)) continue;
        auto *theirs = static_cast<t_outlet *>(d->data1);
        if (object_isalive_valid(theirs->owner))
            grab_redirectcall(theirs->owner, reinterpret_cast<t_object *>(theirs), first, nullptr, s, ac, av);
    }
}

}  // namespace rux
