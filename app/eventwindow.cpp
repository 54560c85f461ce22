#include "app/eventwindow.h"

#include <juce_events/juce_events.h>

#include <atomic>

#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/main_idletick.h"
#include "app/ruxapplication.h"
#include "platform/plat_timer.h"
#include "system/preferences.h"
#include "rux_attr.h"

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

// The posted tick, on the message thread.
void eventwindow_tick() {
    t_eventwindow *w = g_window.load();
    if (!w || !w->app) return;
    main_idletick();
    g_lastend.store(systimer_gettime());
    w->app->pending.fetch_sub(1);
}

// On the timer's thread: only comparisons and one post.
void eventwindow_timerproc(uintptr_t generation) {
    if (generation != g_generation.load()) return;
    t_eventwindow *w = g_window.load();
    if (!w || !w->app) return;
    if (w->app->pending.load() > 0) return;
    const double now = systimer_gettime();
    if (!(now - g_lastend.load() > 1.0)) return;
    w->app->pending.fetch_add(1);
    g_lastpost.store(now);
    // A post the toolkit refuses (no message loop yet, or one shutting down) never arrives: it
    // must not stay counted, or no tick would ever be posted again.
    if (!juce::MessageManager::callAsync(eventwindow_tick)) w->app->pending.fetch_sub(1);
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
}

}  // namespace

void eventtimer_restart(t_ruxapplication *app) {
    if (!app) return;
    if (!app->eventwindow) eventwindow_create(app);
    eventtimer_stop(app);
    t_atom_long interval = 0;
    if (t_object *control = rux_control()) interval = object_attr_getlong(control, gensym("eventinterval"));
    if (interval < 1) interval = 1;
    const uintptr_t generation = g_generation.fetch_add(1) + 1;
    app->timerid = plat::timer_start(static_cast<uint32_t>(interval), eventwindow_timerproc, generation);
}

void eventwindow_destroy(t_ruxapplication *app) {
    if (!app) return;
    eventtimer_stop(app);
    if (t_eventwindow *w = app->eventwindow) {
        g_window.store(nullptr);
        app->eventwindow = nullptr;
        delete w;
    }
}

double eventwindow_lasttickend() { return g_lastend.load(); }
double eventwindow_lastpost() { return g_lastpost.load(); }

bool eventwindow_dispatchone() {
    juce::MessageManager *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return false;
    return mm->runDispatchLoopUntil(0);
}

}  // namespace rux
