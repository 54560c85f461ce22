// The control object's scheduler messages, overdrive and the stack-overflow alert.
#include "sched_control.h"

#include <cmath>

#include "rux_jmenu.h"
#include "rux_ouchstring.h"
#include "rux_post.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/ouchstring.h"
#include "kernel/messages/msgstack.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sched_wake.h"

namespace rux {

namespace {
// The object to name in the next stack-overflow alert, or null when none is known.
// sched_stackoverflow_setobject sets it and the alert clears it once used.
t_object *g_overflow_object = nullptr;
}

void schedctl_resume() { sched_setstopped(false); }
bool schedctl_stopped() { return sched_stopped(); }
void schedctl_set(double time) {
    // NaN and the infinities are dropped, so the scheduler's time stays a finite number.
    if (std::isfinite(time)) sched_setschedulertime(time);
}
void schedctl_takedump() { sched_printclocks(); }

void schedctl_setslop(double ms) {
    if (ms >= 1) sched_setslop(ms);
}
double schedctl_getslop() { return sched_slop(); }

void schedctl_setpollthrottle(long n) {
    // The cap is applied before the value is handed on: where long has 64 bits, 3000000000 becomes
    // 2147483647. Zero and negative counts change nothing.
    if (n > 0) sched_setpollthrottle(static_cast<t_atom_long>(n > INT32_MAX ? INT32_MAX : n), nullptr);
}
long schedctl_getpollthrottle() { return sched_pollthrottle(); }

void schedctl_setqueuethrottle(long n) {
    if (n > 0) sched_setqueuethrottle(static_cast<t_atom_long>(n > INT32_MAX ? INT32_MAX : n), nullptr);
}
long schedctl_getqueuethrottle() { return sched_queuethrottle(); }

void schedctl_interval(double ms) {
    // The bounds are checked again here because this function can be called without going through
    // the "interval" message.
    if (ms >= 1 && ms <= 20) sched_setinterval(ms);
}
double schedctl_getinterval() { return sched_interval(); }

// Only a rate above 0 gives a period; a rate so small that its period is endless is refused by
// the setter of the period.
void schedctl_refreshrate(double hz) {
    // 50 Hz becomes a period of 20 ms.
    if (hz > 0) sysqelem_setrefreshperiod(1000.0 / hz);
}
double schedctl_getrefreshrate() {
    double period = sysqelem_refreshperiod();
    // A period of 0 is reported as a rate of 0 to avoid dividing by it; 20 ms gives 50 Hz.
    return period == 0 ? 0 : 1000.0 / period;
}

void sched_stackoverflow_setobject(t_object *x) { g_overflow_object = x; }

}  // namespace rux

using namespace rux;

extern "C" {

long sched_setoverdrive(t_atom_long state) {
    bool on = state != 0;
    // Only switching on is refused while the message stack is on; switching off goes through. Both
    // outcomes return 0, so a caller must read the mode to learn which happened.
    if (on && msgstack_on()) {
        preference_options().overdrive = static_cast<char>(sched_overdrive());  // the option keeps the mode
        return 0;
    }
    // Read before the flag is stored below; afterwards it would equal the new mode and the timer
    // would never be switched.
    bool was = sched_overdrive();
    // The timer is touched only on a real change of mode with the takeover in force. Asking for
    // the current mode again still wakes both sides and refreshes the option and menu.
    if (sched_takeoverinforce() && on != was) {
        if (on) {
            systimer_stop();
        } else {
            systimer_start();
            // The scheduler's time is set to the logical time it has reached, once the timer has
            // been started.
            sched_setschedulertime(sched_logicaltime());
        }
    }
    // Stored before the wake-up, so that the sides woken find the new mode.
    relaxed_store(&g_sched_overdrive, static_cast<char>(on));
    // The clocks move from one side to the other: each looks at its work again.
    sched_wakeboth();
    preference_options().overdrive = static_cast<char>(on);
    jmenu_command_setstate(gensym("overdrive"), on);
    return 0;
}

long sched_stackoverflow_alert(void) {
    if (t_object *x = g_overflow_object) {
        object_error(x, "this object was involved in a stack overflow");
        alert_post("Stack overflow.", "Objects are probably connected in a loop. Choose Resume to restart the scheduler.",
                   "OK", nullptr, nullptr);
        // Forgotten after one alert, so a later overflow with no known object gets the general
        // message instead of blaming this one.
        g_overflow_object = nullptr;
    } else {
        ouchstring("Stack overflow. Choose Resume to restart the scheduler");
    }
    // Both branches end here: the pending clocks are dropped first, then the scheduler is stopped
    // until schedctl_resume clears the flag.
    sched_dropclocks();
    sched_setstopped(true);
    return 0;
}

}  // extern "C"
