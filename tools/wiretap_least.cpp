// Least form of the watchpoint tools: the watchpoint list is always empty.
#include "tools/wiretap_least.h"

#include <atomic>

namespace {
std::atomic<long> g_removeall_runs{0};
}

extern "C" void wiretap_removeall(void) { g_removeall_runs.fetch_add(1, std::memory_order_relaxed); }

long rux::wiretap_removeall_count() { return g_removeall_runs.load(std::memory_order_relaxed); }
