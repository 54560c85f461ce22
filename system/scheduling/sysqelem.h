// Sysqelems: the slow lane of the main tick, at most 10 a run and one run a refresh period.
#pragma once

#include "rux_object.h"

namespace rux {

using t_sysqelem_fun = void (*)(void *arg);

// A new sysqelem in the "nobox" namespace; its function gets (argument, the sysqelem).
t_object *sysqelem_new(void *arg, t_sysqelem_fun fun);
void sysqelem_set(t_object *x);
void sysqelem_unset(t_object *x);
// The number of pending sysqelems.
size_t sysqelem_pendingcount();
// The earliest time (systimer_gettime's clock, ms) at which a run would run something: any
// time later than this one; -1 when none is pending.
double sysqelem_nextrun();

}  // namespace rux
