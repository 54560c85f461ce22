// Objects whose methods are running. Each delivery the kernel makes (a send along a connection,
// typed dispatch, a call by selector, an inlet or a proxy passing a message on to its owner)
// counts its receiver on a stack of the calling thread while the method runs. A box's object
// freed while it is on that stack - a box deleted by a message that its own send set off - is not
// freed at once: it is detached at once (a box leaves its patcher and its cords go, so it sends
// nowhere further), and the free itself (the class's free method, then the memory) runs when the
// last of its methods on the thread's stack has returned. A method still running on the freed
// object therefore reads a live object, and the object is freed exactly once.
//
// A holder of boxes (a patcher) freed while an object within it, at any depth, is on the stack
// waits in the same way: it leaves what holds and shows it at once, and it is freed whole - its
// boxes, cords and ports with it - once nothing within it runs any more.
#pragma once

#include "rux_object.h"

namespace rux {

struct BusyStack {
    void **items;
    long count;
    long capacity;
    bool doomed;  // objects freed while busy wait for their methods to return
};
// In initial-exec thread-local storage, as the sends' own state (walk_guard.h): the deliveries
// reach it without a call.
extern __thread BusyStack t_busy __attribute__((tls_model("initial-exec")));

void busy_grow();
// Frees the objects waiting for their methods whose methods have all returned.
void busy_settle();

inline void busy_enter(void *x) {
    BusyStack &b = t_busy;
    if (__builtin_expect(b.count == b.capacity, 0)) busy_grow();
    b.items[b.count++] = x;
}

inline void busy_leave() {
    BusyStack &b = t_busy;
    --b.count;
    if (__builtin_expect(b.doomed, 0)) busy_settle();
}

// Counts an object as busy for the scope of one method call.
class BusyScope {
public:
    explicit BusyScope(void *x) { busy_enter(x); }
    ~BusyScope() { busy_leave(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// freeobject's first step: true when the free has been taken over - the object is busy and now
// waits for its methods (detached), or it was already waiting - and freeobject must stop there.
bool busy_take_free(t_object *o);

// Whether the object was freed on this thread and waits for its methods to return.
bool busy_waiting(const void *x);

// The patcher's part of a deferred free: takes a box out of its patcher and frees its cords
// before the box's methods have returned. Set by the patcher model when it starts.
using t_busy_detach = void (*)(t_object *);
void busy_set_detach(t_busy_detach detach);

// The holder class's part (set by the patcher model when it starts): whether an object on the
// stack lies within a holder (it is the holder, or a box of it or of a holder within it), and how a
// holder freed while something within it runs leaves what holds and shows it.
using t_busy_within = bool (*)(t_object *holder, const void *busy);
void busy_set_holder(t_class *c, t_busy_within within, t_busy_detach detach);

// The free itself, once no method of the object runs any more (freeobject.cpp).
void freeobject_now(t_object *o);

}  // namespace rux
