// Clocks: making, setting and unsetting them, and the time they count from.
#include "clock.h"

#include <cmath>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_internal.h"
#include "sched.h"
#include "sched_object.h"
#include "sched_tinyclass.h"
#include "sched_wake.h"
#include "setclock.h"

namespace rux {

void ClockList::insert(t_clock *c) {
    c->order = next_order_++;
    list_.emplace(Key(c->due, c->order), c);
}

bool ClockList::remove(t_clock *c) { return list_.erase(Key(c->due, c->order)) != 0; }

ClockList &sched_globalclocks() {
    static auto *list = new ClockList;  // outlives static destructors: the timer may still poll
    return *list;
}

ClockList &sched_listof(t_scheduler *s) { return s ? scheduler_list(s) : sched_globalclocks(); }

double scheduler_now(t_scheduler *s) { return s ? scheduler_time(s) : sched_logicaltime(); }

namespace {

// The scheduler object of a clock. A clock that outlived its scheduler object joins the
// system scheduler instead of reaching into freed memory.
t_scheduler *clock_scheduler(t_clock *c) {
    if (c->scheduler && !object_isalive_valid(c->scheduler)) c->scheduler = nullptr;
    return c->scheduler;
}

}  // namespace

void sched_markpurgeowner(void *owner) {
    if (!owner) return;
    if (object_isalive_valid(owner))
        object_class_of(owner)->flags |= CLASS_FLAG_DO_NOT_PURGE;
    else
        error("trying to set purgebit on non object");
}

void clock_setowner(t_clock *c, void *owner) {
    if (!c) return;
    c->owner = owner;
    sched_markpurgeowner(owner);
}

t_class *clock_class() {
    static t_class *c = [] {
        t_class *made = sched_tinyclass("clock", reinterpret_cast<t_method>(clock_unset), sizeof(t_clock));
        gensym("clock_setowner")->thing = reinterpret_cast<void *>(clock_setowner);
        return made;
    }();
    return c;
}

void clock_remove(t_clock *c) {
    if (c->state == kClockUnset) return;
    if (c->state != kClockInScheduler) {
        setclock_unset(reinterpret_cast<t_setclock *>(c->state), c);
        return;
    }
    sched_listof(clock_scheduler(c)).remove(c);
    c->state = kClockUnset;
}

void clock_schedule(t_clock *c, double base, double offset) {
    if (!c) return;
    CriticalGuard guard(sched_clocklock());
    if (c->state != kClockUnset) clock_remove(c);
    double due = base + offset;
    // A due time that is not a number would never come due and would hold up every clock
    // behind it; such a clock is due at once.
    if (std::isnan(due)) due = -INFINITY;
    c->due = due;
    c->base = base;
    c->state = kClockInScheduler;
    t_scheduler *owner = clock_scheduler(c);
    sched_listof(owner).insert(c);
    // Only the global list is polled.
    if (!owner) sched_wakeforclock(due);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_clock *clock_new(void *arg, t_clock_fun fun) {
    t_class *cls = clock_class();
    if (!cls) return nullptr;
    auto *c = static_cast<t_clock *>(object_alloc(cls));
    if (!c) return nullptr;
    c->next = nullptr;
    c->arg = arg;
    c->fun = fun;
    c->word = 0;
    c->state = kClockUnset;
    c->due = 0;
    c->base = 0;
    c->scheduler = scheduler_current();
    c->owner = nullptr;
    c->order = 0;
    return c;
}

RUX_API void clock_set(t_clock *c, t_atom_long time) { clock_schedule(c, time, 0); }

RUX_API void clock_fset(t_clock *c, double time) { clock_schedule(c, time, 0); }

RUX_API void clock_fset2(t_clock *c, double time, double offset) { clock_schedule(c, time, offset); }

RUX_API void clock_delay(t_clock *c, t_atom_long delay) { clock_fdelay(c, delay < 0 ? 0 : delay); }

RUX_API void clock_fdelay(t_clock *c, double delay) {
    if (!c) return;
    clock_schedule(c, scheduler_now(clock_scheduler(c)) + delay, 0);
}

RUX_API void clock_fdelay2(t_clock *c, double delay, double offset) {
    if (!c) return;
    clock_schedule(c, scheduler_now(clock_scheduler(c)) + delay, offset);
}

RUX_API void clock_unset(t_clock *c) {
    if (!c) return;
    CriticalGuard guard(sched_clocklock());
    clock_remove(c);
}

RUX_API t_atom_long rux_clock_gettime(void) {
    return sched_trunc32(scheduler_now(scheduler_current()));
}

RUX_API void clock_getftime(double *time) {
    if (time) *time = scheduler_now(scheduler_current());
}

}  // extern "C"
