// The least form of the watchpoint tools: watchpoints that carry their number ("id", -1 for none)
// and their state word ("flags": bit 0 monitoring, bit 1 breaking), as the cord views show them,
// and the removal call of message-stack tracing.
#pragma once

#include "rux_object.h"

extern "C" {
// Redraws every watched cord and the watchpoint window. No watchpoint list is kept in this
// build, so it only counts its calls.
void wiretap_removeall(void);
}

namespace rux {
// Registers "wiretap" in "nobox" (once).
void wiretap_initclass();
// A watchpoint with a number and a state word; freed with object_free.
t_object *wiretap_new(long id, long flags);
// How often wiretap_removeall has run (for tests).
long wiretap_removeall_count();
// The watchpoints of the watchpoint list: none while no list is kept (the "removeallwiretaps"
// command is enabled while there are some).
long wiretap_listcount();
}  // namespace rux
