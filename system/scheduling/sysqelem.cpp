// The sysqelem class and its service.
#include "sysqelem.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "rux_class.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_internal.h"
#include "sched.h"
#include "sched_level.h"
#include "sched_wake.h"

namespace rux {

namespace {

struct t_sysqelem {
    t_object header;
    intptr_t word3;  // the third and fourth arguments of the constructor: always 0, never read
    intptr_t word4;
    t_sysqelem_fun fun;
    void *arg;
    char pending;
};

t_class *g_class = nullptr;
t_critical g_lock = nullptr;
// The pending sysqelems in the order they were set.
std::deque<t_sysqelem *> *g_pending = nullptr;

double g_refreshperiod = 1000.0 / 30.0;
double g_lastrun = 0;  // when the last run ended, on the scheduler timer's clock

t_critical lock() { return critical_slot(&g_lock); }

void *sysqelem_make(void *arg, t_sysqelem_fun fun, intptr_t w3, intptr_t w4) {
    auto *x = static_cast<t_sysqelem *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->arg = arg;
    x->fun = fun;
    x->word3 = w3;
    x->word4 = w4;
    x->pending = 0;
    return x;
}

void sysqelem_doset(t_sysqelem *x) {
    {
        CriticalGuard guard(lock());
        if (x->pending) return;
        x->pending = 1;
        g_pending->push_back(x);
    }
    sched_wakemainafter(relaxed_load(&g_lastrun) + relaxed_load(&g_refreshperiod));
}

void sysqelem_dounset(t_sysqelem *x) {
    CriticalGuard guard(lock());
    auto it = std::find(g_pending->begin(), g_pending->end(), x);
    if (it == g_pending->end()) return;
    g_pending->erase(it);
    x->pending = 0;
}

}  // namespace

void sysqelem_initclass() {
    if (g_class) return;
    critical_new(&g_lock);
    g_pending = new std::deque<t_sysqelem *>;
    t_class *c = class_new("sysqelem", reinterpret_cast<t_method>(sysqelem_make),
                           reinterpret_cast<t_method>(sysqelem_dounset), sizeof(t_sysqelem), nullptr, A_CANT, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(sysqelem_doset), "set", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(sysqelem_dounset), "unset", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_object *sysqelem_new(void *arg, t_sysqelem_fun fun) {
    if (!g_class) sysqelem_initclass();
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("sysqelem"), arg, fun, intptr_t(0), intptr_t(0)));
}

void sysqelem_set(t_object *x) { object_method(x, gensym("set")); }

void sysqelem_unset(t_object *x) { object_method(x, gensym("unset")); }

size_t sysqelem_pendingcount() {
    if (!g_pending) return 0;
    CriticalGuard guard(lock());
    return g_pending->size();
}

double sysqelem_nextrun() {
    if (!g_pending) return -1;
    CriticalGuard guard(lock());
    if (g_pending->empty()) return -1;
    return relaxed_load(&g_lastrun) + relaxed_load(&g_refreshperiod);
}

double sysqelem_refreshperiod() { return g_refreshperiod; }
// A period that is no number or endless would stop the sysqelems for good (no run is ever due):
// such a value leaves the period as it was. One of 0 or less lets every turn run them.
void sysqelem_setrefreshperiod(double ms) {
    if (std::isfinite(ms)) g_refreshperiod = ms;
}
void sysqelem_resettime() {
    g_lastrun = 0;
}

void sysqelem_run() {
    if (!g_pending) return;
    double now = systimer_gettime();
    if (now - g_lastrun <= g_refreshperiod) return;
    for (int i = 0; i < 10; ++i) {
        t_sysqelem *x = nullptr;
        {
            CriticalGuard guard(lock());
            if (g_pending->empty()) break;
            x = g_pending->front();
        }
        sysqelem_dounset(x);
        if (x->fun) x->fun(x->arg);
    }
    g_lastrun = systimer_gettime();
}

}  // namespace rux
