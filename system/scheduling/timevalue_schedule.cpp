// Scheduling by time values: fixed units on a setclock or the scheduler in milliseconds, other
// units on the owner's transport in ticks, with quantizing, limiting and phase.
#include <cmath>

#include "rux_sched.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "itm.h"
#include "timevalue.h"

namespace rux {

namespace {

// The setclock named by the time value, or null for the scheduler.
t_setclock *setclock_of(t_timeobject *x) {
    void *thing = x->setclockname ? x->setclockname->thing : nullptr;
    if (object_isalive_valid(thing) && object_classname(thing) == gensym("setclock"))
        return static_cast<t_setclock *>(thing);
    return nullptr;
}

t_symbol *eventlist_of(t_timeobject *x) {
    return x->eventlist && x->eventlist != itm_syms().empty ? x->eventlist : nullptr;
}

double quantize_ticks(t_timeobject *q) { return q ? q->ticks : 0; }

long quantum_of(t_timeobject *q) {
    double t = std::trunc(quantize_ticks(q));
    if (!(t > 0)) return 0;
    return t < 2147483647.0 ? static_cast<long>(t) : 2147483647L;
}

// The quantized delay for a value of b ticks.
double calcquantize(double b, t_itm *tr, double Q) {
    if (Q == 0) return b;
    double c = itm_getticks(tr);
    double t = c + b;
    double r = t / Q;
    double n = std::trunc(r);
    double frac = r - n;
    if (frac > 0.49 || (frac > 0 && b < Q)) n += 1;
    double d = Q * n - c;
    return d >= 0 ? d : 2 * b + c - Q * n;
}

double now_of(t_timeobject *x) { return setclock_fgettime(setclock_of(x)); }

void call_task(t_timeobject *x) {
    if (x->fun) x->fun(x->owner, static_cast<long>(x->deferflag));
}

// Sets the event `delay` ticks ahead (or at the value's own tick for permanent positions).
void schedule_ticks(t_timeobject *x, double delay, t_timeobject *quantize, bool at_position_tick, double tick) {
    t_itm *tr = time_transport(x);
    if (!tr || !x->event) return;
    if (at_position_tick) {
        itmclock_set(x->event, tr, eventlist_of(x), tick);
        return;
    }
    itmclock_delay(x->event, tr, nullptr, delay, quantum_of(quantize));
}

bool permanent_position(t_timeobject *x) {
    return (x->flags & TIME_FLAGS_PERMANENT) && (x->flags & TIME_FLAGS_POSITION);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API double time_calcquantize(t_timeobject *x, t_itm *transport, t_timeobject *quantize) {
    if (!x) return 0;
    return calcquantize(x->ticks, transport ? transport : time_transport(x), quantize_ticks(quantize));
}

RUX_API void time_schedule(t_timeobject *x, t_timeobject *quantize) {
    if (!x) return;
    if (time_isfixedunit(x)) {
        if (x->clock) setclock_fdelay(setclock_of(x), x->clock, x->ms);
        return;
    }
    double delay = quantize ? time_calcquantize(x, time_transport(x), quantize) : x->ticks;
    schedule_ticks(x, delay, quantize, permanent_position(x), x->ticks);
}

RUX_API void time_now(t_timeobject *x, t_timeobject *quantize) {
    if (!x) return;
    if (time_isfixedunit(x)) {
        if (x->clock) setclock_fdelay(setclock_of(x), x->clock, 0);
        return;
    }
    double delay = quantize ? calcquantize(0, time_transport(x), quantize_ticks(quantize)) : 0;
    schedule_ticks(x, delay, quantize, permanent_position(x), 0);
}

RUX_API void time_schedule_limit(t_timeobject *x, t_timeobject *quantize) {
    if (!x || x->pending) return;
    // Only time_tick clears a pending call: without it a call is never marked pending.
    bool track = (x->flags & TIME_FLAGS_TICK) != 0;
    if (time_isfixedunit(x)) {
        double now = now_of(x);
        if (now >= x->nexttime) {
            x->nexttime = now + x->ms;
            call_task(x);
        } else if (x->clock) {
            setclock_fdelay(setclock_of(x), x->clock, x->nexttime - now);
            x->pending = track ? 1 : 0;
        }
        return;
    }
    t_itm *tr = time_transport(x);
    double d = x->ticks;
    if (quantize) {
        d = time_calcquantize(x, tr, quantize);
        x->quantize = quantize;
    }
    double t = itm_getticks(tr);
    if (x->nexttime > t + d) x->nexttime = t;
    if (t >= x->nexttime) {
        call_task(x);
        x->nexttime = t + d;
    } else if (x->event && tr) {
        itmclock_delay(x->event, tr, nullptr, x->nexttime - t, quantum_of(quantize));
        x->pending = track ? 1 : 0;
    }
}

RUX_API void time_stop(t_timeobject *x) {
    if (!x) return;
    // The clock wherever it is set (scheduler or setclock) and the event, so that a call set
    // before the unit changed does not come after the stop.
    if (x->clock) clock_unset(x->clock);
    if (x->event) itmclock_unset(x->event);
    x->pending = 0;
}

RUX_API void time_tick(t_timeobject *x) {
    if (!x) return;
    bool was_pending = x->pending != 0;
    call_task(x);
    x->pending = 0;
    if (!was_pending) return;
    if (time_isfixedunit(x)) {
        x->nexttime = now_of(x) + x->ms;
    } else {
        t_itm *tr = time_transport(x);
        double d = x->quantize ? time_calcquantize(x, tr, x->quantize) : x->ticks;
        x->nexttime = itm_getticks(tr) + d;
    }
}

RUX_API void time_getphase(t_timeobject *x, double *phase, double *slope) {
    if (!x || !phase) return;
    if (time_isfixedunit(x)) {
        *phase = 0;
        return;
    }
    t_itm *tr = time_transport(x);
    double c = itm_getticks(tr);
    double b = x->ticks;
    *phase = b != 0 ? std::fmod(c, b) / b : 0;
    if (!slope) return;
    *slope = 0;
    if (tr && itm_getstate(tr) && b != 0) {
        double rate = itm_tempo_of(tr) * itm_getresolution() / 60000.0;
        double n = std::trunc(b / rate / 1000.0 * itm_sr_of(tr));
        if (n != 0) *slope = 1.0 / n;
    }
}

}  // extern "C"
