// Qelems and the main-thread queue: a FIFO with a head node and a tail pointer, serviced by the
// main tick at most the queue throttle a tick.
#include "qelem.h"

#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "clock.h"
#include "defer.h"
#include "sched.h"
#include "sched_level.h"
#include "sched_wake.h"

namespace rux {

namespace {

// Holds one-shot calls until the main thread serves them. Setting an element appends it and moving
// it to the front puts it at the head, and the main thread is woken once the lock is released. The
// service takes elements off one by one and calls their functions outside the lock, so a function
// may itself set, unset or free elements. One critical region guards the links and the queued
// flags, and the list helpers rely on their caller to hold it.
t_critical g_queuelock = nullptr;
int32_t g_queuethrottle = 10;

// A queue: `head` is the dummy node, `tail` the last qelem or the head node when empty.
struct Queue {
    t_qelem head{};
    t_qelem *tail = &head;
};

Queue g_main;
Queue g_idle;

t_critical queuelock() { return critical_slot(&g_queuelock); }

void append(Queue &q, t_qelem *e) {
    e->next = nullptr;
    q.tail->next = e;
    q.tail = e;
    e->queued = 1;
}

void prepend(Queue &q, t_qelem *e) {
    e->next = q.head.next;
    q.head.next = e;
    // In an empty queue the new element is also the last; otherwise the next append would link
    // after the head node and lose it.
    if (q.tail == &q.head) q.tail = e;
    e->queued = 1;
}

// Unlinks e when it is in the queue; clears its flag in every case.
void remove(Queue &q, t_qelem *e) {
    t_qelem *prev = &q.head;
    for (t_qelem *p = q.head.next; p; prev = p, p = p->next) {
        if (p != e) continue;
        prev->next = p->next;
        // The tail goes back to the predecessor, which is the head node once the queue is empty.
        if (q.tail == p) q.tail = prev;
        break;
    }
    e->queued = 0;
}

t_qelem *take_head(Queue &q) {
    t_qelem *e = q.head.next;
    if (!e) return nullptr;
    q.head.next = e->next;
    if (q.tail == e) q.tail = &q.head;
    e->next = nullptr;
    // Cleared before the function is called, so that the function can set its own element again.
    e->queued = 0;
    return e;
}

int32_t length(const Queue &q, int32_t limit) {
    int32_t n = 0;
    // Counting stops at the limit, so a long queue is not walked to its end under the lock.
    for (t_qelem *p = q.head.next; p && n < limit; p = p->next) ++n;
    return n;
}

// The service of a queue; `batch` counts on the main-thread queue.
bool run(Queue &q) {
    relaxed_store(&g_sched_inqueue, static_cast<char>(1));
    sched_evnum_incr();
    t_critical lock = queuelock();
    critical_enter(lock);
    // The number is fixed before the loop, so an element that sets itself again cannot keep it
    // going. With 25 waiting and a throttle of 10, one service runs 10.
    int32_t batch = length(g_main, sched_queuethrottle());
    while (batch > 0) {
        t_qelem *e = take_head(q);
        if (!e) break;
        --batch;
        // Copied while the lock is held, because the element may be freed by its own function and
        // is not touched afterwards.
        t_qelem_fun fun = e->fun;
        void *arg = e->arg;
        critical_exit(lock);
        if (fun) {
            BusyScope busy(arg);
            fun(arg);
        }
        critical_enter(lock);
    }
    critical_exit(lock);
    relaxed_store(&g_sched_inqueue, static_cast<char>(0));
    return batch < 10;
}

}  // namespace

int32_t sched_queuethrottle() { return relaxed_load(&g_queuethrottle); }

bool sched_runqueue() { return run(g_main); }

int32_t qelem_queuelength(int32_t limit) {
    CriticalGuard guard(queuelock());
    return length(g_main, limit);
}

void qelem_clearqueue() {
    // The elements are unlinked and their flags cleared but not freed, so they can be set again.
    CriticalGuard guard(queuelock());
    while (t_qelem *e = take_head(g_main)) (void)e;
}

void qelem_setowner(t_qelem *q, void *owner) {
    if (!q) return;
    q->owner = owner;
    sched_markpurgeowner(owner);
}

void sched_purgequeue(void *object) {
    if (!object) return;
    if (!object_isalive_valid(object)) {
        object_error(nullptr, "trying to get purgebit on non object");
        return;
    }
    if (!(object_class_of(object)->flags & CLASS_FLAG_DO_NOT_PURGE)) return;
    CriticalGuard guard(queuelock());
    for (;;) {
        t_qelem *found = nullptr;
        // The search starts from the head again after each removal, since the links have changed
        // by then.
        for (t_qelem *p = g_main.head.next; p; p = p->next)
            if (p->owner == object) {
                found = p;
                break;
            }
        if (!found) break;
        remove(g_main, found);
        // An element that belongs to a deferred call is freed with that call; any other is only
        // unqueued and remains its creator's to free.
        if (t_defercall *d = defercall_of(found)) freeobject(d);
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_qelem *qelem_new(void *arg, t_qelem_fun fun) {
    // The initialiser of this static runs once, on the first call, and publishes qelem_setowner
    // through its symbol.
    static bool bound = [] {
        gensym("qelem_setowner")->thing = reinterpret_cast<void *>(qelem_setowner);
        return true;
    }();
    (void)bound;
    auto *q = reinterpret_cast<t_qelem *>(sysmem_newptrclear(sizeof(t_qelem)));
    if (!q) return nullptr;
    q->arg = arg;
    q->fun = fun;
    return q;
}

RUX_API void qelem_set(t_qelem *q) {
    if (!q) return;
    {
        CriticalGuard guard(queuelock());
        // A waiting element keeps its place, so several sets before the next service lead to one
        // call.
        if (q->queued) return;
        append(g_main, q);
    }
    sched_wakemain();
}

RUX_API void qelem_front(t_qelem *q) {
    if (!q) return;
    {
        CriticalGuard guard(queuelock());
        // Unlike qelem_set, this moves an element that is already waiting.
        if (q->queued) remove(g_main, q);
        prepend(g_main, q);
    }
    sched_wakemain();
}

RUX_API void qelem_unset(t_qelem *q) {
    if (!q) return;
    CriticalGuard guard(queuelock());
    if (q->queued) remove(g_main, q);
}

RUX_API void qelem_free(t_qelem *q) {
    if (!q) return;
    // Unlinked first, or the queue would keep a pointer to freed memory.
    qelem_unset(q);
    sysmem_freeptr(q);
}

// The idle forms work on the main queue, exactly as the plain ones do.
RUX_API void qelem_idleset(t_qelem *q) { qelem_set(q); }
RUX_API void qelem_idlefront(t_qelem *q) { qelem_front(q); }
RUX_API void qelem_idleunset(t_qelem *q) { qelem_unset(q); }
RUX_API void qelem_idlefree(t_qelem *q) { qelem_free(q); }

RUX_API long sched_idledequeue(void) { return run(g_idle) ? 1 : 0; }

RUX_API void sched_setqueuethrottle(t_atom_long n, t_atom_long *old) {
    if (old) *old = sched_queuethrottle();
    // Passing -1 reads the throttle through old without changing it.
    if (n != -1) relaxed_store(&g_queuethrottle, static_cast<int32_t>(n));
}

}  // extern "C"
