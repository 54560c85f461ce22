// Outlets: creation, connections (made and removed under the global lock, through the chained
// application that lets chained outlets and inlets stand for several real connections), monitors
// and queries.
#include "outlet.h"

#include <new>
#include <unordered_map>

#include "rux_critical.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/tinyclass.h"
#include "walk_guard.h"
#include "system/info/post.h"

namespace rux {

namespace {

// Connects outlets to their destinations, undoes those connections and answers questions about
// them. Adding, removing and testing take the global lock and hand chainapply one pair operation,
// which it runs on every real outlet and destination behind the logical connection. A real
// connection is a record in the outlet's connections list, the list the sends walk; a long list
// also gets an index that must change together with it. A removed record is flagged, unlinked and
// retired instead of freed, since a send may still hold it. The monitor calls and plain queries
// take no lock here and leave the index alone.
t_class *g_outlet_class = nullptr;

void *outlet_free(t_outlet *x);

// Sets the fields by hand and links the outlet into no list: that is left to the caller. The null
// next matters to callers that hang the outlet at the tail, where it ends the owner's list.
t_outlet *outlet_make(void *owner, t_symbol *type) {
    auto *x = static_cast<t_outlet *>(object_alloc(outlet_class()));
    if (!x) return nullptr;
    x->index = nullptr;
    x->connections = nullptr;
    x->owner = static_cast<t_object *>(owner);
    x->type = type;
    x->chainedinlet = nullptr;
    x->next = nullptr;
    x->flags = 0;
    x->cache[0] = x->cache[1] = nullptr;
    return x;
}

using PairOp = long (*)(t_outlet *, void *, bool);

// Applies an operation to the real (outlet, destination) pairs a logical connection stands for.
long chainapply(t_outlet *x, void *dest, PairOp op, bool messages) {
    if (!is_outlet(x)) {
        post_bug("chainapply");
        return 1;
    }
    if (x->flags & kChained) {
        // The chained inlet's incoming list supplies this outlet's sources, so connecting the
        // outlet to that same inlet would make it feed itself.
        if (dest == x->chainedinlet) {
            error("outlet loop");
            return 1;
        }
        for (t_dll *d = x->chainedinlet ? x->chainedinlet->incoming : nullptr; d; d = d->next)
            if (is_outlet(d->data2) && chainapply(static_cast<t_outlet *>(d->data2), dest, op, messages)) return 1;
        return 0;
    }
    // The destination may already be freed, so is_inlet has to come before its flags are read.
    if (is_inlet(dest) && (static_cast<t_inlet *>(dest)->flags & kChained)) {
        auto *in = static_cast<t_inlet *>(dest);
        if (is_outlet(in->receiver))
            for (t_dll *d = static_cast<t_outlet *>(in->receiver)->connections; d; d = d->next)
                if (chainapply(x, d->data1, op, messages)) return 1;
        return 0;
    }
    return op(x, dest, messages);
}

// The live connections of an outlet by destination, kept once a walk of its list grew long, so
// that adding and removing a connection costs the same for ten connections or ten thousand (a
// document may fan one outlet out to thousands of boxes). It speaks for the list whose head it
// last saw: a list changed behind its back (one lent to a grab, a connection made for a chained
// outlet) drops it, and the next long walk makes it again. Reordering the list keeps it true.
struct ConnectionIndex {
    t_dll *head;
    std::unordered_map<void *, t_dll *> live;
};

constexpr long kIndexFrom = 32;  // connections walked before an index is made

void index_drop(t_outlet *x) {
    delete static_cast<ConnectionIndex *>(x->index);
    x->index = nullptr;
}

ConnectionIndex *index_of(t_outlet *x) {
    auto *ix = static_cast<ConnectionIndex *>(x->index);
    // Records are added at the front, so an addition made without the index shows as a different
    // head. The stale map is dropped here before anyone can look something up in it.
    if (ix && ix->head != x->connections) {
        index_drop(x);
        ix = nullptr;
    }
    return ix;
}

// A walk of the list alone, for callers outside the global lock: the index is left alone.
t_dll *find_connection_walk(t_outlet *x, void *dest) {
    for (t_dll *d = x->connections; d; d = d->next)
        if (d->data1 == dest && !(d->flags & kDllRemoved)) return d;
    return nullptr;
}

// The live connection to the destination, through the index or a walk that makes one when it
// is long. Global lock held.
t_dll *find_connection(t_outlet *x, void *dest) {
    // When there is an index its answer is final, a miss included, so an index that lacked a live
    // connection would let a duplicate through.
    if (ConnectionIndex *ix = index_of(x)) {
        auto it = ix->live.find(dest);
        return it == ix->live.end() ? nullptr : it->second;
    }
    long walked = 0;
    for (t_dll *d = x->connections; d; d = d->next, ++walked)
        if (d->data1 == dest && !(d->flags & kDllRemoved)) return d;
    // Only a miss gets here, so walked is the length of the whole list: a miss over 31 records
    // leaves no index, one over 32 makes it. If the allocation fails the walk's answer still
    // stands and a later miss tries again.
    if (walked >= kIndexFrom) {
        auto *ix = new (std::nothrow) ConnectionIndex{x->connections, {}};
        if (ix) {
            // Should two live records share a destination, emplace keeps the first, the one
            // nearest the head, which is also the one a walk would return.
            for (t_dll *d = x->connections; d; d = d->next)
                if (!(d->flags & kDllRemoved)) ix->live.emplace(d->data1, d);
            x->index = ix;
        }
    }
    return nullptr;
}

t_symbol *class_of_destination(void *dest) {
    if (is_inlet(dest)) return object_classname(static_cast<t_inlet *>(dest)->owner);
    return object_classname(dest);
}

bool has_method(void *dest, const char *sel) {
    return class_findmethod(object_class_of(dest), gensym(sel)) != nullptr;
}

// Returns 1 to refuse and 0 to accept. A live connection to the same destination is refused first,
// whatever the type; after that an untyped outlet is accepted without asking the receiver.
long test_pair(t_outlet *x, void *dest, bool messages) {
    if (!dest) return 1;
    if (find_connection(x, dest)) {
        if (messages) object_warn(static_cast<t_object *>(dest), "outlet_add: already in table");
        return 1;
    }
    if (!x->type) return 0;
    if (!object_isalive_valid(dest)) {
        post_bug("egetfn (%s): corrupt object", "checkin");
    } else {
        t_messlist *checkin = class_findmethod(object_class_of(dest), gensym("checkin"));
        // A checkin method of the receiver's own has the last word: a non-null result refuses,
        // null accepts, and the method search below is not reached.
        if (checkin && checkin->fun != nothing_method()) {
            bool refused = checkin->fun(dest, x->type) != nullptr;
            if (refused && messages) {
                object_error(x->owner, "can't connect (%s) to (%s)", object_classname(x->owner)->name,
                             class_of_destination(dest)->name);
                object_error(x->owner, "(doesn't match \"%s\")", x->type->name);
            }
            return refused ? 1 : 0;
        }
        if (has_method(dest, x->type->name) || has_method(dest, "anything")) return 0;
        // Numbers and lists also pass to a receiver that takes either kind of number: a "float"
        // outlet may connect to an object that has only an "int" method.
        if ((x->type == gensym("list") || x->type == gensym("float") || x->type == gensym("int")) &&
            (has_method(dest, "int") || has_method(dest, "float")))
            return 0;
    }
    return 1;
}

// These two fit test_pair to the PairOp signature and fix whether it reports, ignoring the flag
// that chainapply passes along.
long test_pair_messages(t_outlet *x, void *dest, bool) { return test_pair(x, dest, true); }
long test_pair_silent(t_outlet *x, void *dest, bool) { return test_pair(x, dest, false); }

// Puts the new record in front of the list. It does not look for duplicates, so test_pair has to
// have accepted the pair before.
long make_pair(t_outlet *x, void *dest, bool) {
    // Fetched before the list changes: once the new record is the head, index_of would take the
    // index for stale and drop it.
    ConnectionIndex *ix = index_of(x);
    t_dll *d = dll_new(x->connections);
    if (!d) return 1;
    d->data1 = dest;
    // The method for the outlet's own type is looked up once, here, so that a send of that type
    // can call it straight from the record. An untyped outlet records null.
    d->data2 = x->type ? reinterpret_cast<void *>(egetfn(static_cast<t_object *>(dest), x->type)) : nullptr;
    d->flags = 0;
    x->connections = d;
    if (ix) {
        // Map and head are updated together, which keeps the index valid for the longer list.
        ix->live.emplace(dest, d);
        ix->head = d;
    }
    x->cache[0] = x->cache[1] = nullptr;
    if (is_inlet(dest)) inlet_notify(x, static_cast<t_inlet *>(dest), d);
    return 0;
}

// Unlinks a connection record and retires it: a send may be standing on it.
void release_record(t_outlet *x, t_dll *d) {
    // As in make_pair, the index is fetched while its head still matches the list, and the new
    // head is stored in it after the unlinking.
    ConnectionIndex *ix = index_of(x);
    if (ix) {
        auto it = ix->live.find(d->data1);
        // The entry goes only if it names this very record; one that names another record to the
        // same destination stays.
        if (it != ix->live.end() && it->second == d) ix->live.erase(it);
    }
    // The record's own next pointer is left as it was, so a send standing on it can go on to the
    // rest of the list, and the flag tells walkers to skip it.
    d->flags |= kDllRemoved;
    if (x->connections == d) x->connections = d->next;
    if (d->next) d->next->prev = d->prev;
    if (d->prev) d->prev->next = d->next;
    if (ix) ix->head = x->connections;
    walk_retire(d);
}

long remove_pair(t_outlet *x, void *dest, bool) {
    x->cache[0] = x->cache[1] = nullptr;
    t_dll *d = find_connection(x, dest);
    if (!d) {
        // A missing connection is reported but still returns 0, since a nonzero result would make
        // chainapply stop before the other pairs.
        post_bug("outlet_rm: wasn't in table");
        return 0;
    }
    // With a null record, inlet_notify takes this outlet out of the inlet's incoming list.
    if (is_inlet(dest)) inlet_notify(x, static_cast<t_inlet *>(dest), nullptr);
    release_record(x, d);
    return 0;
}

// Removes the first record whose chosen word matches, data1 or data2. The record is freed at once,
// not retired, so the head is moved off it beforehand and the loop ends without reading it again.
void remove_record_naming(t_dll **head, void *naming, bool first_word) {
    for (t_dll *d = *head; d; d = d->next)
        if ((first_word ? d->data1 : d->data2) == naming) {
            if (*head == d) *head = d->next;
            freeobject(d);
            return;
        }
}

void *outlet_free(t_outlet *x) {
    // Removed records are unlinked at once, so the head is always a live connection.
    while (t_dll *d = x->connections) {
        outlet_rm(x, d->data1);
        // If outlet_rm could not remove the head, the same record would come up forever; the loop
        // gives up instead.
        if (x->connections == d) break;
    }
    // Dropped only now, because the removals above look their records up through it.
    index_drop(x);
    // An owner that is gone is left alone; a live one must lose its link to this outlet, or its
    // list would lead into freed memory.
    if (x->owner && object_isalive_valid(x->owner)) {
        t_outlet **link = &x->owner->outlets;
        while (*link && *link != x) link = &(*link)->next;
        if (*link)
            *link = x->next;
        else
            post_bug("outlet: %s: didn't find it", object_classname(x->owner)->name);
    }
    return nullptr;
}

}  // namespace

// Made on first use and kept. The message methods are the sending functions themselves, so an
// outlet can be called like any receiver and passes the message on to its own connections.
t_class *outlet_class() {
    if (g_outlet_class) return g_outlet_class;
    return tinyclass_define(&g_outlet_class, "outlet", sizeof(t_outlet), reinterpret_cast<t_method>(outlet_free), true,
                            {{"bang", reinterpret_cast<t_method>(outlet_bang), ""},
                             {"int", reinterpret_cast<t_method>(outlet_int), "\x01"},
                             {"float", reinterpret_cast<t_method>(outlet_float), "\x02"},
                             {"list", reinterpret_cast<t_method>(outlet_list), "\x08"},
                             {"anything", reinterpret_cast<t_method>(outlet_anything), "\x08"}});
}

// Destinations may have been freed before their connections were removed: ask the registry.
bool is_outlet(const void *x) { return g_outlet_class && object_isalive_valid(x) && object_class_of(x) == g_outlet_class; }

// Looks only at this outlet's own records and does not follow chains. An inlet counts for its
// owner, so any inlet of the object will do.
bool outlet_isconnectedto(void *object, t_outlet *outlet) {
    for (t_dll *d = outlet->connections; d; d = d->next) {
        if (d->flags & kDllRemoved) continue;
        if (d->data1 == object) return true;
        if (is_inlet(d->data1) && static_cast<t_inlet *>(d->data1)->owner == object) return true;
    }
    return false;
}

void object_free_inlets_outlets(t_object *x) {
    while (t_outlet *o = x->outlets) {
        freeobject(o);
        if (x->outlets == o) x->outlets = o->next;  // not unlinked by its free: drop it anyway
    }
    while (t_inlet *i = x->inlets) {
        freeobject(i);
        // An inlet still at the head after its free would be freed again on the next turn, so the
        // list is cleared, which ends the loop.
        if (x->inlets == i) x->inlets = nullptr;
    }
}

long outlet_appendmany(void *owner, long count) {
    if (!owner || count <= 0) return 0;
    t_outlet **link = &static_cast<t_object *>(owner)->outlets;
    while (*link) link = &(*link)->next;
    long made = 0;
    for (; made < count; ++made) {
        t_outlet *x = outlet_make(owner, nullptr);
        // Stops at the first failed allocation; the outlets made so far stay linked and are
        // counted in the result.
        if (!x) break;
        *link = x;
        link = &x->next;
    }
    return made;
}

}  // namespace rux

using namespace rux;

extern "C" {

// Puts the outlet in front, so the one allocated last becomes number 0 for outlet_nth. With a null
// owner it is made but belongs to no list.
RUX_API t_outlet *outlet_alloc(void *owner, t_symbol *type) {
    t_outlet *x = outlet_make(owner, type);
    if (x && owner) {
        auto *o = static_cast<t_object *>(owner);
        x->next = o->outlets;
        o->outlets = x;
    }
    return x;
}

// Puts the outlet at the end of the owner's list, so appended outlets are numbered in the order of
// the calls. The second argument is ignored.
RUX_API t_outlet *outlet_append(void *owner, t_symbol *, t_symbol *type) {
    t_outlet *x = outlet_make(owner, type);
    if (x && owner) {
        t_outlet **link = &static_cast<t_object *>(owner)->outlets;
        while (*link) link = &(*link)->next;
        *link = x;
    }
    return x;
}

RUX_API long outlet_add(t_outlet *x, void *dest) {
    critical_enter(nullptr);
    // All pairs are tested before any is made, so a refusal by one receiver leaves no part of the
    // logical connection behind.
    if (chainapply(x, dest, test_pair_messages, true)) {
        critical_exit(nullptr);
        return 1;
    }
    chainapply(x, dest, make_pair, false);
    // A chained outlet also keeps a record of its own. When it is the receiver of a chained inlet,
    // chainapply reads these records to find the real destinations.
    if (x->flags & kChained) {
        t_dll *d = dll_new(x->connections);
        if (d) {
            d->data1 = dest;
            x->connections = d;
        }
    }
    // The matching record on the other side: it names the outlet in data2, where chainapply looks
    // for the sources of a chained outlet.
    if (is_inlet(dest) && (static_cast<t_inlet *>(dest)->flags & kChained)) {
        auto *in = static_cast<t_inlet *>(dest);
        t_dll *d = dll_new(in->incoming);
        if (d) {
            d->data2 = x;
            in->incoming = d;
        }
    }
    critical_exit(nullptr);
    return 0;
}

// Runs the same tests as outlet_add without messages and turns the answer round: 1 means the
// connection may be made. The receivers' checkin methods are really called.
RUX_API long outlet_canadd(t_outlet *x, void *dest) {
    critical_enter(nullptr);
    long refused = chainapply(x, dest, test_pair_silent, false);
    critical_exit(nullptr);
    return refused ? 0 : 1;
}

// Undoes outlet_add in the same two parts: first the real pairs, then the records that the chained
// outlet and the chained inlet keep for themselves.
RUX_API void outlet_rm(t_outlet *x, void *dest) {
    critical_enter(nullptr);
    chainapply(x, dest, remove_pair, false);
    if (is_outlet(x) && (x->flags & kChained))
        if (t_dll *d = find_connection(x, dest)) release_record(x, d);
    if (is_inlet(dest) && (static_cast<t_inlet *>(dest)->flags & kChained))
        remove_record_naming(&static_cast<t_inlet *>(dest)->incoming, x, false);
    critical_exit(nullptr);
}

// Calls the method on the owner of each connected inlet whose class name matches, once per
// connection, so an object reached through two inlets is called twice. Connections that do not
// lead to an inlet are skipped.
RUX_API void outlet_msg(t_outlet *x, t_symbol *classname, t_symbol *s, void *a, void *b) {
    if (!x || !classname) return;
    for (t_dll *d = x->connections; d; d = d->next) {
        if ((d->flags & kDllRemoved) || !is_inlet(d->data1)) continue;
        t_object *owner = static_cast<t_inlet *>(d->data1)->owner;
        if (object_classname(owner) == classname) object_method(owner, s, a, b);
    }
}

RUX_API void outlet_addmonitor(t_outlet *x, t_object *monitor, void *dest, t_symbol *key, long flags) {
    if (!x) return;
    t_dll *d = find_connection_walk(x, dest);
    if (!d) return;
    // Replaces the old flags except the removed mark. The sends ask a monitor only while
    // kDllMonitored is set, so the flags passed in must contain it for the monitor to be heard.
    d->flags = (d->flags & kDllRemoved) | flags;
    // The old entry under the key goes first, so a second monitor with the same key takes the
    // place of the first.
    if (t_hashtab *obex = object_obex_get(d)) hashtab_chuckkey(obex, key);
    object_obex_storeflags(d, key, monitor, ITEM_FLAG_REFERENCE);
}

RUX_API void outlet_removemonitor(t_outlet *x, void *dest, t_symbol *key, long flags) {
    if (!x) return;
    t_dll *d = find_connection_walk(x, dest);
    if (!d) return;
    // Clears only the bits given; other flags on the connection stay set.
    d->flags &= ~flags;
    if (t_hashtab *obex = object_obex_get(d)) hashtab_chuckkey(obex, key);
}

// Tells the owner, through its "userconnect" method if it has one. For a chained outlet the owners
// of the real outlets behind it are told instead.
RUX_API void outlet_notify(t_outlet *x) {
    if (!is_outlet(x)) return;
    if (x->flags & kChained) {
        for (t_dll *d = x->chainedinlet ? x->chainedinlet->incoming : nullptr; d; d = d->next)
            if (is_outlet(d->data2)) outlet_notify(static_cast<t_outlet *>(d->data2));
        return;
    }
    if (!x->owner) return;
    if (t_method m = zgetfn(x->owner, gensym("userconnect"))) m(x->owner, x);
}

RUX_API long outlet_count(void *x) {
    if (!object_valid(x)) return 0;
    long n = 0;
    for (t_outlet *o = static_cast<t_object *>(x)->outlets; o; o = o->next) ++n;
    return n;
}

// Counts from 0 at the head of the list: with 3 outlets, 2 gives the last one and 3 gives null.
RUX_API t_outlet *outlet_nth(void *x, long n) {
    if (!object_valid(x) || n < 0) return nullptr;
    t_outlet *o = static_cast<t_object *>(x)->outlets;
    while (o && n-- > 0) o = o->next;
    return o;
}

}  // extern "C"
