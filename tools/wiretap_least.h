// The least form of the watchpoint tools, as message-stack tracing needs them.
#pragma once

extern "C" {
// Removes every watchpoint and refreshes the watchpoint window. No watchpoints exist in this
// build, so it removes nothing.
void wiretap_removeall(void);
}

namespace rux {
// How often wiretap_removeall has run (for tests).
long wiretap_removeall_count();
}  // namespace rux
