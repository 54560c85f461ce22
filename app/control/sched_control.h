// The control object's scheduler messages, as plain functions that the control object calls,
// and the overdrive switch and stack-overflow alert of the application shell.
#pragma once

#include "rux_types.h"

extern "C" {
// Moves the poll between the main tick (0) and the timer thread (1), keeps the "overdrive"
// option and the command's check mark in step; switching on while tracing does nothing.
long sched_setoverdrive(t_atom_long state);
// Shows the stack-overflow alert (queued for the main thread when called elsewhere), drops
// every pending clock and stops the scheduler.
long sched_stackoverflow_alert(void);
}

namespace rux {

// The lower bound of the scheduler interval, in ms.
constexpr double kSchedIntervalMinimum = 1.0;

// "resume": clears the stopped flag; the menu state of the command reads schedctl_stopped.
void schedctl_resume();
bool schedctl_stopped();
// "set": the scheduler time.
void schedctl_set(double time);
// "takedump": the clock list.
void schedctl_takedump();
// "setslop" (at least 1) and "getslop".
void schedctl_setslop(double ms);
double schedctl_getslop();
// "setpollthrottle" and "setqueuethrottle" (above 0) and their readers.
void schedctl_setpollthrottle(long n);
long schedctl_getpollthrottle();
void schedctl_setqueuethrottle(long n);
long schedctl_getqueuethrottle();
// "interval" (1 to 20 ms) and "sendinterval".
void schedctl_interval(double ms);
double schedctl_getinterval();
// "refreshrate" (Hz, not 0) and "getrefreshrate".
void schedctl_refreshrate(double hz);
double schedctl_getrefreshrate();

// The object that the outlets found in a stack overflow (null to forget it).
void sched_stackoverflow_setobject(t_object *x);

}  // namespace rux
