// Scheduler objects. The poll never runs their lists: they are time bases that their owners
// read and advance themselves.
#include "sched_object.h"

#include <new>

#include "rux_oldclass.h"
#include "kernel/objects/critical.h"
#include "sched.h"
#include "sched_level.h"
#include "sched_tinyclass.h"

// Owns its clock list, which scheduler_free deletes; the list is null only when its allocation
// failed or after it was freed.
struct t_scheduler {
    t_tinyobject header;
    rux::ClockList *list;
    double time;
    double run_until;  // the argument of scheduler_run, kept and not read
};

namespace rux {

namespace {

t_scheduler *g_current = nullptr;

void scheduler_free(t_scheduler *x) {
    // A freed scheduler must not stay current, or scheduler_current would hand out a dangling
    // pointer.
    if (relaxed_load(&g_current) == x) relaxed_store(&g_current, static_cast<t_scheduler *>(nullptr));
    if (!x->list) return;
    // The lock is taken afresh for each clock, so other threads can get in between. The loop ends
    // only when the list is empty, so it relies on clock_remove unlinking the head.
    for (;;) {
        CriticalGuard guard(sched_clocklock());
        t_clock *c = x->list->head();
        if (!c) break;
        clock_remove(c);
    }
    delete x->list;
    x->list = nullptr;
}

t_class *scheduler_class() {
    // Made on the first call and kept; if that fails, the null is kept too and each later
    // scheduler_new returns null.
    static t_class *c = sched_tinyclass("scheduler", reinterpret_cast<t_method>(scheduler_free), sizeof(t_scheduler));
    return c;
}

}  // namespace

ClockList &scheduler_list(t_scheduler *s) { return *s->list; }

double scheduler_time(t_scheduler *s) { return s->time; }

t_scheduler *scheduler_current() { return relaxed_load(&g_current); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_scheduler *scheduler_new(void) {
    t_class *c = scheduler_class();
    if (!c) return nullptr;
    auto *x = static_cast<t_scheduler *>(object_alloc(c));
    if (!x) return nullptr;
    x->list = new (std::nothrow) ClockList;
    x->time = 0;
    x->run_until = 0;
    if (!x->list) {
        // scheduler_free runs on this half-made object and stops at its null list.
        freeobject(x);
        return nullptr;
    }
    return x;
}

RUX_API t_scheduler *scheduler_set(t_scheduler *x) {
    t_scheduler *old = relaxed_load(&g_current);
    relaxed_store(&g_current, x);
    return old;
}

RUX_API void scheduler_settime(t_scheduler *x, double time) {
    // A null scheduler stands for the main one, whose time is the logical time.
    if (x)
        x->time = time;
    else
        sched_setlogicaltime(time);
}

RUX_API void scheduler_gettime(t_scheduler *x, double *time) {
    if (x && time) *time = x->time;
}

RUX_API void scheduler_run(t_scheduler *x, double until) {
    if (x) x->run_until = until;
}

}  // extern "C"
