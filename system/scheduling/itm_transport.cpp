// A transport's position: synchronisation, seeking, pausing and resuming, tempo, time
// signature and bar origin, and the notifications of its clock source.
#include <cmath>
#include <vector>

#include "rux_atom.h"
#include "rux_linklist.h"
#include "rux_notify.h"
#include "rux_post.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "itm.h"

namespace rux {

namespace {

// Events that started before the old position and lie before the new one are dropped; events
// at or after the old position move with it (onto the quantum grid when they have one).
void move_regular_events(t_itm *x, double o, double n) {
    long count = linklist_getsize(x->regular);
    if (count <= 0) return;
    // Works on a copy, because events are removed from the list during the walk.
    std::vector<void *> events(static_cast<size_t>(count));
    count = linklist_makearray(x->regular, events.data(), count);
    for (long i = 0; i < count; ++i) {
        auto *e = static_cast<t_itmclock *>(events[static_cast<size_t>(i)]);
        if (e->tick < o) {
            // Seeking from 480 to 960 drops an overdue event at 240. Seeking from 480 back to 120
            // keeps it, as it lies ahead again.
            if (e->tick < n) {
                linklist_chuckobject(x->regular, e);
                e->transport = nullptr;
            }
            continue;
        }
        if (e->quantum > 0) {
            double q = e->quantum;
            // Gives the first multiple of the quantum at or after the new position, whatever the
            // old distance was: with a quantum of 480, 1000 becomes 1440 and 960 stays 960.
            double t = q * std::trunc(n / q);
            if (t < n) t += q;
            e->tick = t;
        } else {
            // The distance to the position is kept: an event at 720 with a seek from 480 to 0
            // lands at 240.
            e->tick = e->tick - o + n;
        }
    }
    // Kept and moved events may now interleave: keep the list in tick order.
    linklist_sort(x->regular, [](void *a, void *b) -> long {
        return static_cast<t_itmclock *>(a)->tick <= static_cast<t_itmclock *>(b)->tick;
    });
}

}  // namespace

double itm_now() {
    double t = 0;
    clock_getftime(&t);
    return t;
}

void itm_recomputerate(t_itm *x) {
    // Tempo 120 at 480 ticks per quarter gives 0.96 ticks per millisecond.
    x->ticksperms = x->tempo * itm_getresolution() / 60000.0;
    x->mspertick = x->ticksperms != 0 ? 1.0 / x->ticksperms : 0.0;
}

void itm_settempo_value(t_itm *x, double tempo, bool skip_unchanged) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(tempo > 0)) {
        object_error(reinterpret_cast<t_object *>(x), "cannot set master clock tempo negative or zero");
        return;
    }
    if (skip_unchanged && tempo == x->tempo) return;
    // Without a new sync point the time already elapsed would be recounted at the new tempo: 1000
    // ms at 120 are 960 ticks, but only 480 at 60.
    itm_sync(x);  // at the old rate
    x->tempo = tempo;
    itm_recomputerate(x);
    // The armed delays were computed at the old tempo, so both clocks need new ones.
    if (itm_getstate(x)) itm_repoke(x);
}

void itm_setbarorigin(t_itm *x, double o, double tick) {
    if (tick < 0) return;
    int32_t bars = 0, beats = 0;
    double units = 0;
    // A move backwards counts bars from tick 0 in the current signature; any other move counts on
    // from the existing origin.
    if (tick < o) {
        t_atom_long b = 0, bt = 0;
        itm_tickstobarbeatunits_timesig(x->numerator, x->denominator, tick, &b, &bt, &units, 0);
        bars = b + 1;
        if (x->resetbarcount) {
            beats = 1;
            units = 0;
        } else {
            beats = bt + 1;
        }
    } else {
        itm_tickstobbu_offset(x, tick, &bars, &beats, &units);
        if (x->resetbarcount) {
            // With resetbarcount a bar already under way is closed and a new one starts: bar 5
            // beat 3 becomes bar 6 beat 1, while bar 5 beat 1 with 100 units stays bar 5.
            if (beats > 1 || units > 240) ++bars;
            beats = 1;
            units = 0;
        }
    }
    x->originticks = tick;
    x->originbars = bars;
    x->originbeats = beats;
    x->originunits = static_cast<int32_t>(std::trunc(units));
}

// The sync comes before the flag is cleared, because a stopped built-in source reports syncticks
// as its position. The permanent clock may still fire, but itm_runpermanent returns at once when
// the transport is stopped.
void itm_dopause(t_itm *x) {
    itm_sync(x);
    x->running = 0;
    clock_unset(x->regclock);
}

// Syncing while still stopped moves synctime up to now, so the pause is not counted: a transport
// paused at 960 goes on from 960. The seek to its own position then arms both clocks.
void itm_doresume(t_itm *x) {
    itm_sync(x);
    x->running = 1;
    double now = itm_getticks(x);
    itm_seek(x, now, now, 0);
}

void *itm_notify(t_itm *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    const ItmSyms &s = itm_syms();
    // Messages from anything but the current source are ignored.
    if (!x || sender != x->source) return nullptr;
    if (msg == s.updatestate) {
        // The data pointer itself is the switch: non-null resumes, null pauses.
        if (data) itm_doresume(x);
        else itm_dopause(x);
    } else if (msg == s.tempo) {
        if (data) itm_settempo_value(x, *static_cast<double *>(data), false);
    } else if (msg == s.seek) {
        if (data) {
            auto *d = static_cast<double *>(data);
            itm_seek(x, d[0], d[1], 0);
        }
    } else if (msg == s.timesigchanged) {
        if (data) {
            auto *v = static_cast<t_atom_long *>(data);
            itm_settimesignature(x, v[0], v[1], 0);
        }
    }
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API double itm_gettime(void) { return itm_now(); }

RUX_API double itm_getticks(t_itm *x) {
    if (!x) return 0;
    // Applies to every source, so time also stands still during an event when an outside engine
    // drives the transport.
    if (x->eventticks != 0) return x->eventticks;
    double t = 0;
    if (x->source && x->source->tickfn) x->source->tickfn(x->source, x, &t);
    return t;
}

RUX_API long itm_getstate(t_itm *x) {
    if (!x || !x->source || !x->source->runningfn) return 0;
    return x->source->runningfn(x->source, x) ? 1 : 0;
}

RUX_API void itm_sync(t_itm *x) {
    if (!x) return;
    // The position must be taken first, since the built-in source derives it from the old
    // synctime; the other order would lose the time since the last sync.
    x->syncticks = itm_getticks(x);
    x->synctime = itm_now();
}

RUX_API long itm_seek(t_itm *x, double o, double n, long) {
    if (!x) return 0;
    x->synctime = itm_now();
    x->syncticks = n;
    // A seek made by an event also moves the tick that the rest of its function reads.
    if (x->eventticks != 0) x->eventticks = n;
    itm_setbarorigin(x, o, n);
    if (n < o) itm_retimepermanent(x);
    move_regular_events(x, o, n);
    long running = itm_getstate(x);
    if (running) {
        itm_repoke(x);
        // Tells the event loop that is running, if there is one, to stop. A stopped transport arms
        // nothing here; itm_doresume seeks again and arms the clocks then.
        x->seeking = 1;
    }
    return running;
}

RUX_API void itm_pause(t_itm *x) {
    // With an outside source, running changes through itm_notify instead.
    if (x && itm_isinternalsource(x->source)) itm_dopause(x);
}

RUX_API void itm_resume(t_itm *x) {
    if (x && itm_isinternalsource(x->source)) itm_doresume(x);
}

RUX_API t_rux_err itm_settempo(t_itm *x, void *, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return RUX_ERR_GENERIC;
    itm_settempo_value(x, atom_getfloat(av), true);
    return RUX_ERR_NONE;
}

RUX_API void itm_settimesignature(t_itm *x, long num, long denom, long) {
    if (!x) return;
    if (denom == 0) denom = 1;
    if (num < 1 || denom < 1 || num > 0xFFFF || denom > 0xFFFF) {
        object_error(reinterpret_cast<t_object *>(x), "bad time signature %ld/%ld", num, denom);
        return;
    }
    double now = itm_getticks(x);
    // The origin is set before the new signature is stored, so the bars already passed are counted
    // in the old one.
    itm_setbarorigin(x, now, now);
    bool changed = num != x->numerator || denom != x->denominator;
    x->numerator = static_cast<int32_t>(num);
    x->denominator = static_cast<int32_t>(denom);
    if (!changed) return;
    t_atom_long sig[2] = {x->numerator, x->denominator};
    object_notify(x, itm_syms().timesigchanged, sig);
    if (linklist_getsize(x->permanent) > 0) itm_retimepermanent(x);
}

RUX_API void itm_gettimesignature(t_itm *x, long *num, long *denom) {
    if (num) *num = x ? x->numerator : 4;
    if (denom) *denom = x ? x->denominator : 4;
}

RUX_API double itm_nextunit(t_itm *x, double unit) {
    if (!x || !(unit > 0)) return 0;
    double c = itm_getticks(x);
    // Rounded down, so that a position before 0 also looks ahead to the next multiple.
    double n = std::floor(c / unit);
    if (c == n * unit) return 0;
    return (n + 1) * unit - c;
}

RUX_API double itm_nextbeat(t_itm *x) {
    if (!x) return 0;
    // A denominator of 8 makes a beat of 240 ticks at 480 per quarter.
    return itm_nextunit(x, 4.0 / (x->denominator ? x->denominator : 1) * itm_getresolution());
}

}  // extern "C"
