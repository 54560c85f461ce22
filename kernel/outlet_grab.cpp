// Grabbing: an object processes a message while its own output goes to the outlets of the
// grabbing object. The target's outlets take over, for the duration of the call, the
// connections and types of the grabbing object's outlets, paired from the left.
#include <vector>

#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"
#include "kernel/outlet.h"

namespace rux {

namespace {

struct SavedOutlet {
    t_outlet *outlet;
    t_dll *connections;
    t_symbol *type;
    void *cache[2];
};

constexpr size_t kMaxPairs = 60;

void grab_redirectcall(t_object *target, t_outlet *first, t_outlet *stop, t_symbol *s, short ac, t_atom *av) {
    std::vector<SavedOutlet> saved;
    t_outlet *mine = first;
    for (t_outlet *theirs = target->outlets; theirs && mine && mine != stop && saved.size() < kMaxPairs;
         theirs = theirs->next, mine = mine->next) {
        saved.push_back({theirs, theirs->connections, theirs->type, {theirs->cache[0], theirs->cache[1]}});
        theirs->connections = mine->connections;
        theirs->type = mine->type;
        theirs->cache[0] = theirs->cache[1] = nullptr;
    }
    if (t_messlist *m = typedmess_findmethod(target, s, 0)) typedmess_callmethod(target, m, s, ac, av);
    for (SavedOutlet &o : saved) {
        o.outlet->connections = o.connections;
        o.outlet->type = o.type;
        o.outlet->cache[0] = o.cache[0];
        o.outlet->cache[1] = o.cache[1];
    }
}

t_object *grab_target(void *dest) {
    if (!is_inlet(dest)) return static_cast<t_object *>(dest);
    t_object *owner = static_cast<t_inlet *>(dest)->owner;
    if (!object_isalive_valid(owner)) {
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
        if (t_object *target = grab_target(d->data1)) grab_redirectcall(target, first, x, s, ac, av);
    }
}

void outlet_grabobject(t_object *target, t_outlet *first, t_symbol *s, short ac, t_atom *av) {
    if (target && object_isalive_valid(target)) grab_redirectcall(target, first, nullptr, s, ac, av);
}

void outlet_grabconnected(t_outlet *x, t_outlet *first, t_symbol *s, short ac, t_atom *av) {
    if (!x) return;
    for (t_dll *d = x->connections; d; d = d->next) {
        if (d->flags & kDllRemoved) continue;
        if (is_outlet(d->data1)) outlet_grab(static_cast<t_outlet *>(d->data1), first, s, ac, av);
    }
}

}  // namespace rux
