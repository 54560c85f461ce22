// The scheduler's times and settings, the poll with its throttle, slop and stop key, the clock
// dump, the takeover record and the shutdown.
#include "sched.h"

#include <cmath>

#include "rux_classic.h"

#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_ouchstring.h"
#include "app/startup/main.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_busy.h"
#include "platform/threads/plat_clock.h"
#include "platform/threads/plat_thread.h"
#include "clock.h"
#include "sched_level.h"
#include "sched_wake.h"
#include "system/info/sysinfo_keys.h"
#include "system/midi/sysmidi.h"

namespace rux {

namespace {

// The takeover record holds the logical time; its other fields are the engine's.
t_sched_takeover g_takeover = {};

double g_schedulertime = 0;
// The most passes sched_dopoll makes in one poll; a pass takes at most one MIDI packet and one
// clock, so 30 allows up to 30 of each.
int32_t g_pollthrottle = 30;
double g_slop = 25.0;
char g_stopdisable = 0;
char g_suspended = 0;
char g_stopped = 0;
char g_takeover_on = 0;
// Set by a sched_takeover_poll call that finds another under way, so that the running one goes
// round again.
char g_repoll = 0;

t_critical g_clocklock = nullptr;

const SchedMidiInput *g_midi = nullptr;

bool stopkey_down() { return sysinfo_stopkeydown(); }

}  // namespace

namespace {

// The grids of the on-demand timers, and the period in which the logical time was last written
// between ticks (its index on the grid, times two, plus the grid's number).
struct Grid {
    double origin = 0;
    double period = 0;
};
Grid g_grids[2];
char g_tickactive = 0;
int64_t g_logicalperiod = -1;

// The grid on which the logical time moves at rest, or null where it only moves when written:
// no on-demand timer, a takeover (the engine writes it), a replaced clock (a harness), or a
// tick or poll under way (which set it themselves).
const Grid *restgrid() {
    if (relaxed_load(&g_takeover_on) || systimer_nowfunction()) return nullptr;
    const bool overdrive = sched_overdrive();
    if (relaxed_load(&g_sched_inpoll) || (!overdrive && relaxed_load(&g_tickactive))) return nullptr;
    const Grid &g = g_grids[overdrive ? kTimerGrid : kEventGrid];
    return relaxed_load(&g.period) > 0 ? &g : nullptr;
}

// With origin 100, period 5 and now 112, k is 2, the period starts at 110, and the index is 4 on
// the event grid or 5 on the timer grid. The low bit keeps the two grids' periods apart, so a time
// noted on one does not pass for current on the other after overdrive switches.
int64_t period_at(const Grid &g, double now, double *start) {
    const double origin = relaxed_load(&g.origin), period = relaxed_load(&g.period);
    const double k = std::floor((now - origin) / period);
    if (start) *start = origin + k * period;
    return static_cast<int64_t>(k) * 2 + (&g == &g_grids[kTimerGrid] ? 1 : 0);
}

void note_logical() {
    if (const Grid *g = restgrid()) relaxed_store(&g_logicalperiod, period_at(*g, plat::clock_monotonic_ms(), nullptr));
}

}  // namespace

// A stored time holds only while the clock is still in the period noted with it. After that the
// start of the current period counts: with origin and timer start both 1000, period 10 and now
// 1037, the answer is 30.
double sched_logicaltime() {
    const double stored = relaxed_load(&g_takeover.time);
    const Grid *g = restgrid();
    if (!g) return stored;
    double start = 0;
    if (period_at(*g, plat::clock_monotonic_ms(), &start) == relaxed_load(&g_logicalperiod)) return stored;
    return start - systimer_starttime();
}

void sched_setlogicaltime(double t) {
    relaxed_store(&g_takeover.time, t);
    note_logical();
}

double sched_schedulertime() {
    if (systimer_running() && !systimer_nowfunction()) return systimer_now() - systimer_starttime();
    return relaxed_load(&g_schedulertime);
}

void sched_setschedulertime(double t) { relaxed_store(&g_schedulertime, t); }

// The period is cleared before the origin changes and written last, because restgrid takes a
// period of 0 to mean that no timer runs.
void sched_setrestgrid(SchedGrid grid, double origin, double period) {
    Grid &g = g_grids[grid];
    relaxed_store(&g.period, 0.0);
    relaxed_store(&g.origin, origin);
    relaxed_store(&g.period, period);
}

void sched_settickactive(bool on) {
    relaxed_store(&g_tickactive, static_cast<char>(on));
    // This must follow the clearing of the flag: without overdrive, restgrid answers null during a
    // tick, so times set in the tick were not noted. Noting now makes the tick's time hold for the
    // rest of this period.
    if (!on) note_logical();
}

int32_t sched_pollthrottle() { return relaxed_load(&g_pollthrottle); }
double sched_slop() { return relaxed_load(&g_slop); }
void sched_setslop(double ms) { relaxed_store(&g_slop, ms); }
void sched_setstopdisable(bool on) { relaxed_store(&g_stopdisable, static_cast<char>(on)); }
bool sched_stopped() { return relaxed_load(&g_stopped) != 0; }
void sched_setstopped(bool on) {
    relaxed_store(&g_stopped, static_cast<char>(on));
    // Resumed: the clocks set meanwhile are due again.
    if (!on) sched_wakeboth();
}
bool sched_takeoverinforce() { return relaxed_load(&g_takeover_on) != 0; }
t_sched_takeover *sched_takeover_record() { return &g_takeover; }

void sched_setmidiinput(const SchedMidiInput *input) { g_midi = input; }

void sched_evnum_incr() { evnum_incr(); }

void sched_makeclocklock() { critical_new(&g_clocklock); }

t_critical sched_clocklock() { return critical_slot(&g_clocklock); }

void sched_dropclocks() {
    CriticalGuard guard(sched_clocklock());
    sched_globalclocks().clear();
}

void sched_synctime() {
    sched_evnum_incr();
    // In overdrive the logical time is left to the poll on the timer thread, and only the event
    // number advances here.
    if (!sched_overdrive()) sched_setlogicaltime(sched_schedulertime());
}

void sched_poll() {
    sched_setlogicaltime(sched_schedulertime());
    // A poll can be nested in a queue service. The flag is put aside so that sched_isinqueue
    // answers 0 to the clock functions run here, and is restored afterwards.
    char inqueue = relaxed_load(&g_sched_inqueue);
    relaxed_store(&g_sched_inqueue, static_cast<char>(0));
    sched_evnum_incr();
    sched_dopoll();
    relaxed_store(&g_sched_inqueue, inqueue);
    // The time writes inside sched_dopoll note no period, since g_sched_inpoll is set then, so the
    // period is noted once the poll is over.
    note_logical();
}

// Runs due clocks and waiting MIDI, one of each per pass, until a pass finds neither or the
// throttle runs out. Each callback sees its own logical time, and the time found at entry is put
// back at the end.
void sched_dopoll() {
    if (sched_stopped()) return;
    if (!relaxed_load(&g_suspended) && !relaxed_load(&g_stopdisable) && stopkey_down()) {
        ouchstring("Choose Resume to restart the scheduler.");
        // From here on polls return at their first line until the scheduler is resumed; the clocks
        // pending now are dropped without being run.
        sched_setstopped(true);
        sched_dropclocks();
        return;
    }
    if (sched_overdrive()) {
        uint32_t self = plat::thread_currentid();
        // Recorded before g_sched_inpoll is set, because isr and sched_isinpoll compare their
        // caller with this thread. The stack limit is looked up only when the thread changes.
        if (relaxed_load(&g_sched_threadid) != self) {
            relaxed_store(&g_sched_threadid, self);
            const char *low = nullptr;
            if (plat::thread_stackbounds(&low, nullptr)) relaxed_store(&g_sched_stacklimit, low);
        }
    }
    relaxed_store(&g_sched_inpoll, static_cast<char>(1));
    const SchedMidiInput *midi = g_midi;
    bool midi_possible = midi && midi->possible && midi->possible();
    const double now = sched_logicaltime();
    // A throttle below 0 would never count down to 0 and let a clock that keeps re-arming
    // itself hold the poll forever; it counts as 0.
    for (int32_t left = sched_pollthrottle(); left > 0; --left) {
        // The callbacks of the pass before may have left another time behind.
        sched_setlogicaltime(now);
        bool packet_taken = false;
        if (midi_possible) {
            void *packet = nullptr;
            double stamp = 0;
            if (midi->take(&packet, &stamp)) {
                packet_taken = true;
                // A stamp more than a second old is taken as the present: at now 5000, a stamp of
                // 3999 becomes 5000 while 4500 is kept. The packet is parsed at its stamp, so what
                // it sets off is timed from there.
                if (stamp < now - 1000.0) stamp = now;
                sched_setlogicaltime(stamp);
                midi->parse(packet, stamp);
                sched_setlogicaltime(now);
            }
        }
        t_critical lock = sched_clocklock();
        // Under sched_takeover_poll this thread already holds the lock, so this entry has to nest.
        critical_enter(lock);
        ClockList &list = sched_globalclocks();
        t_clock *c = list.head();
        double logical = sched_logicaltime();
        if (c && logical >= c->due) {
            // A clock that is only a little late runs at its base time, so a repeating clock does
            // not drift. With a slop of 25, one due at 990 and run at 1000 sees its base; one due
            // at 960 sees 1000.
            if (logical - c->due < sched_slop()) sched_setlogicaltime(c->base);
            list.remove(c);
            // The clock is unlinked and unset before its function runs, so the function finds it
            // idle. The function and argument are copied under the lock, and the clock is not
            // touched after it is released.
            c->state = kClockUnset;
            t_clock_fun fun = c->fun;
            void *arg = c->arg;
            critical_exit(lock);
            // The clock's owner counts as busy while its function runs, as a receiver does.
            if (fun) {
                BusyScope busy(arg);
                fun(arg);
            }
        } else {
            critical_exit(lock);
            // A pass that took a packet goes on even with no clock due, since more packets may
            // wait.
            if (!packet_taken) break;
        }
    }
    sched_setlogicaltime(now);
    relaxed_store(&g_sched_inpoll, static_cast<char>(0));
}

void sched_printclocks() {
    post("time %.4f", sched_logicaltime());
    CriticalGuard guard(sched_clocklock());
    long n = 0;
    sched_globalclocks().each([&n](t_clock *c) {
        post("%3ld: t %8.2f %8.2f %5ld", ++n, c->due, c->base, static_cast<long>(c->word));
    });
}

// Polls for a takeover engine without waiting for anything: a call that finds the busy flag set
// only asks for another round.
void sched_takeover_poll() {
    if (relaxed_load(&g_sched_pollbusy)) {
        relaxed_store(&g_repoll, static_cast<char>(1));
        return;
    }
    relaxed_store(&g_sched_pollbusy, static_cast<char>(1));
    do {
        relaxed_store(&g_repoll, static_cast<char>(0));
        if (!sched_overdrive()) break;
        // On failure, continue goes to the loop's condition, so the poll is given up unless
        // another call asked for a repeat meanwhile. The global critical region is taken before
        // the clock lock and released after it.
        if (critical_tryenter(nullptr) != 0) continue;
        t_critical lock = sched_clocklock();
        if (critical_tryenter(lock) == 0) {
            sched_dopoll();
            critical_exit(lock);
        }
        critical_exit(nullptr);
    } while (relaxed_load(&g_repoll));
    relaxed_store(&g_sched_pollbusy, static_cast<char>(0));
}

void sched_takeover_init() {
    g_takeover.poll = sched_takeover_poll;
    g_takeover.set = sched_set_takeover;
    // Values for 44.1 samples per millisecond, or 44100 per second, which stand until the engine
    // writes its own.
    g_takeover.samps_per_ms = 44.1;
    g_takeover.ms_per_samp = 1.0 / 44.1;
    g_takeover.samps_per_ms2 = 44.1;
    g_takeover.ms_per_samp2 = 1.0 / 44.1;
    g_takeover.engine_flag = nullptr;
    g_takeover.busy = &g_sched_pollbusy;
    g_takeover.overdrive = &g_sched_overdrive;
    sched_setlogicaltime(0);
    // The record is published through the symbol last, when its fields are filled in.
    gensym("__takeover")->thing = &g_takeover;
}

void sched_shutdown() {
    systimer_stop();
    sysmidi_shutdown();
}

}  // namespace rux

using namespace rux;

extern "C" {

// Suspending only keeps sched_dopoll from looking at the stop key; clocks and MIDI go on being
// polled.
RUX_API void sched_suspend(void) {
    relaxed_store(&g_suspended, static_cast<char>(1));
    if (main_debugswitch) post("sched_suspend");
}

RUX_API void sched_resume(void) {
    relaxed_store(&g_suspended, static_cast<char>(0));
    if (main_debugswitch) post("sched_resume");
}

RUX_API void sched_setpollthrottle(t_atom_long n, t_atom_long *old) {
    if (old) *old = sched_pollthrottle();
    // An argument of -1 leaves the throttle alone, so a caller can just read it through old.
    if (n != -1) relaxed_store(&g_pollthrottle, static_cast<int32_t>(n));
}

RUX_API void sched_set_takeover(t_atom_long on) {
    if (on && !sched_takeoverinforce()) {
        if (sched_overdrive()) systimer_stop();
        relaxed_store(&g_takeover_on, static_cast<char>(1));
    } else if (!on && sched_takeoverinforce()) {
        // Read while the takeover is still in force, when this is exactly the time the engine last
        // wrote. It becomes the stored scheduler time, from which scheduling goes on where the
        // timer does not run.
        double logical = sched_logicaltime();
        if (sched_overdrive()) systimer_start();
        relaxed_store(&g_takeover_on, static_cast<char>(0));
        sched_setschedulertime(logical);
    }
}

}  // extern "C"
