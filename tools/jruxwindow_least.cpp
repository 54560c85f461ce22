#include "tools/jruxwindow_least.h"

#include <atomic>

namespace {
std::atomic<long> g_shown{0};
}  // namespace

extern "C" void jruxwindow_show(void) { ++g_shown; }

namespace rux {
long jruxwindow_showcount() { return g_shown.load(); }
}  // namespace rux
