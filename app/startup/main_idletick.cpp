// The main thread's tick and the empty entries kept for older plug-ins.
#include "main_idletick.h"

#include "rux_asyncfile.h"
#include "rux_main.h"
#include "rux_method_object.h"

#include "rux_sched.h"
#include "rux_sysmem.h"
#include "app/ouchstring.h"
#include "kernel/messages/msgstack.h"
#include "system/scheduling/qelem.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_level.h"
#include "system/info/sysinfo_keys.h"

namespace {

// Starts at 1, so that patchers loaded before the first tick (whose loadbang serial is 0) still
// get their loadbang.
int32_t g_serial = 1;
bool g_inside = false;
double g_manual_now = 0;

double manual_now() { return rux::relaxed_load(&g_manual_now); }

}  // namespace

extern "C" {

void main_idletick(void) {
    if (g_inside) return;
    ++g_serial;
    g_inside = true;
    rux::sched_settickactive(true);
    // While the message-trace debugger holds execution, time stands still for the patchers.
    const bool held = rux::msgstack_flag(rux::msgstack_hold);
    if (!held) {
        rux::sched_synctime();
        rux::sched_runqueue();
    }
    rux::sysqelem_run();
    getbytes_refill();
    if (!held && !rux::sched_overdrive()) rux::sched_poll();
    rux::msg_stack_idlecheck();
    rux::sched_settickactive(false);
    g_inside = false;
}

RUX_API int32_t serialno(void) { return g_serial; }

RUX_API void milf_idle(void) { main_idletick(); }

// One empty body for every entry that older plug-ins may still call.
static void nothing(void) {}
RUX_API void plug_init(void) { nothing(); }
RUX_API void plug_free(void) { nothing(); }
RUX_API void milf_init(void) { nothing(); }
RUX_API void method_object_free(void) { nothing(); }
RUX_API void asyncfile_callback_free(void) { nothing(); }

}  // extern "C"

namespace rux {

SchedHarness::SchedHarness() : saved_start_(systimer_starttime()) {
    systimer_stop();
    relaxed_store(&g_manual_now, 0.0);
    systimer_setnowfunction(manual_now);
    systimer_setstarttime(0);
    reset();
}

SchedHarness::~SchedHarness() {
    systimer_stop();
    reset();
    systimer_setnowfunction(nullptr);
    systimer_setstarttime(saved_start_);
    systimer_start();
}

void SchedHarness::reset() {
    sched_dropclocks();
    qelem_clearqueue();
    sched_setstopped(false);
    sched_resume();
    sched_setstopdisable(false);
    sched_setpollthrottle(30, nullptr);
    sched_setqueuethrottle(10, nullptr);
    sched_setslop(25.0);
    sched_setinterval(1.0);
    sysqelem_setrefreshperiod(1000.0 / 30.0);
    sysqelem_resettime();
    relaxed_store(&g_sched_overdrive, static_cast<char>(0));
    relaxed_store(&g_sched_pollbusy, static_cast<char>(0));
    relaxed_store(&inISR, static_cast<char>(0));
    if (sched_takeoverinforce()) sched_set_takeover(0);
    sched_setlogicaltime(0);
    sched_setschedulertime(0);
    sysinfo_setkeysource(nullptr);
    scheduler_set(nullptr);
}

void SchedHarness::advance(double ms) {
    move(ms);
    systimer_callback(systimer_generation());
}

void SchedHarness::move(double ms) { relaxed_store(&g_manual_now, manual_now() + ms); }

void SchedHarness::tick() { main_idletick(); }

void SchedHarness::run(int n, double ms) {
    for (int i = 0; i < n; ++i) {
        advance(ms);
        tick();
    }
}

double SchedHarness::now() const { return manual_now(); }

}  // namespace rux
