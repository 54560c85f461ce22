#include "app/eventwindow.h"

#include <juce_events/juce_events.h>

#include <atomic>

#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/startup/main_idletick.h"
#include "app/startup/ruxapplication.h"
#include "platform/threads/plat_clock.h"
#include "platform/threads/plat_timer.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_wake.h"
#include "rux_attr.h"

namespace juce {
// The toolkit's own wait of its message loop: dispatches what is ready, or sleeps until
// something is (a message, a descriptor) and dispatches that.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace rux {

struct t_eventwindow {
    t_ruxapplication *app;
};

namespace {

// The window that ticks reach: a tick posted to a window that is gone does nothing.
std::atomic<t_eventwindow *> g_window{nullptr};
// The generation of the running timer; callbacks of an older one are ignored.
std::atomic<uintptr_t> g_generation{0};
std::atomic<double> g_lastend{0};
std::atomic<double> g_lastpost{0};
std::atomic<uint64_t> g_wakes{0};
// The application whose event timer waits for `eventtimer_startdeferred`. A restart may come
// from any thread that sets "eventinterval".
std::atomic<t_ruxapplication *> g_deferred{nullptr};

void deferred_clear(t_ruxapplication *app) { g_deferred.compare_exchange_strong(app, nullptr); }

// A deadline `ms` from now on the monotonic clock.
int64_t from_now(double ms) { return static_cast<int64_t>(plat::clock_monotonic_ns()) + static_cast<int64_t>(ms * 1.0e6); }

// The posted tick, on the message thread. Once it has run, the timer sleeps until the next
// work is due (worked out from the state; work made later arms the timer itself).
void eventwindow_tick() {
    t_eventwindow *w = g_window.load();
    if (!w || !w->app) return;
    main_idletick();
    g_lastend.store(systimer_gettime());
    w->app->pending.fetch_sub(1);
    sched_mainwake().arm(sched_maindue());
}

// On the timer's thread, at a tick of the period when work is due: only comparisons and one
// post.
void eventwindow_timerproc(uintptr_t generation) {
    g_wakes.fetch_add(1, std::memory_order_relaxed);
    if (generation != g_generation.load()) return;
    t_eventwindow *w = g_window.load();
    if (!w || !w->app) return;
    // A tick is posted or running: it looks for work again when it ends.
    if (w->app->pending.load() > 0) return;
    const double now = systimer_gettime();
    const double since = now - g_lastend.load();
    if (!(since > 1.0)) {
        sched_mainwake().arm(from_now(1.0 - since) + 1);
        return;
    }
    w->app->pending.fetch_add(1);
    g_lastpost.store(now);
    // A post the toolkit refuses (no message loop yet, or one shutting down) never arrives: it
    // must not stay counted, or no tick would ever be posted again; it is tried again later.
    if (!juce::MessageManager::callAsync(eventwindow_tick)) {
        w->app->pending.fetch_sub(1);
        sched_mainwake().arm(from_now(10.0));
    }
}

void eventwindow_create(t_ruxapplication *app) {
    auto *w = new t_eventwindow{app};
    app->eventwindow = w;
    app->pending.store(0);
    g_window.store(w);
}

void eventtimer_stop(t_ruxapplication *app) {
    if (!app->timerid) return;
    g_generation.fetch_add(1);
    plat::timer_kill(app->timerid);
    app->timerid = 0;
    sched_setrestgrid(kEventGrid, 0, 0);
}

}  // namespace

void eventtimer_restart(t_ruxapplication *app) {
    if (!app) return;
    deferred_clear(app);
    if (!app->eventwindow) eventwindow_create(app);
    eventtimer_stop(app);
    t_atom_long interval = 0;
    if (t_object *control = rux_control()) interval = object_attr_getlong(control, gensym("eventinterval"));
    if (interval < 1) interval = 1;
    const uintptr_t generation = g_generation.fetch_add(1) + 1;
    int64_t origin = 0;
    app->timerid = plat::timer_start_ondemand(static_cast<uint32_t>(interval), sched_mainwake(), eventwindow_timerproc,
                                              generation, &origin);
    if (app->timerid) sched_setrestgrid(kEventGrid, static_cast<double>(origin) / 1.0e6, static_cast<double>(interval));
    // One tick looks at what is there already.
    sched_mainwake().arm(0);
}

void eventtimer_defer(t_ruxapplication *app) { g_deferred.store(app); }

void eventtimer_startdeferred() {
    if (t_ruxapplication *app = g_deferred.exchange(nullptr)) eventtimer_restart(app);
}

void eventwindow_destroy(t_ruxapplication *app) {
    if (!app) return;
    deferred_clear(app);
    eventtimer_stop(app);
    if (t_eventwindow *w = app->eventwindow) {
        g_window.store(nullptr);
        app->eventwindow = nullptr;
        delete w;
    }
}

double eventwindow_lasttickend() { return g_lastend.load(); }
double eventwindow_lastpost() { return g_lastpost.load(); }
uint64_t eventwindow_wakecount() { return g_wakes.load(std::memory_order_relaxed); }

bool eventwindow_dispatchone() {
    juce::MessageManager *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread() || mm->hasStopMessageBeenSent()) return false;
    juce::dispatchNextMessageOnSystemQueue(false);
    return !mm->hasStopMessageBeenSent();
}

}  // namespace rux
