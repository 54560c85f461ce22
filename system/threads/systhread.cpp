// Thread identities and the stack check.
#include "systhread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "rux_post.h"
#include "platform/threads/plat_thread.h"
#include "system/scheduling/sched_level.h"

namespace {

// Deep recursion is stopped while this much stack is still free, so that the code that reports
// it has room to run. Checked builds use several times more stack per frame.
#if defined(RUX_ASAN) || defined(RUX_TSAN)
constexpr size_t kStackMargin = 1024 * 1024;
#else
constexpr size_t kStackMargin = 256 * 1024;
#endif
// When a thread's stack bounds cannot be queried, the limit is this far below the first frame
// that asked.
constexpr uintptr_t kFallbackDepth = 249997;

std::atomic<uint32_t> g_main_thread{0};

struct StackCheck {
    bool known = false;
    size_t margin = 0;
    // Below this address the stack counts as exhausted: the low bound plus the margin, or the
    // fallback limit when the bounds are unknown.
    uintptr_t limit = 0;
};

StackCheck make_stackcheck() {
    StackCheck c;
    const char *low = nullptr;
    const char *high = nullptr;
    if (plat::thread_stackbounds(&low, &high)) {
        c.known = true;
        // What is left below the first frame that asks (thread-local storage may take a large
        // part of a stack's top); a small stack keeps three quarters of that usable.
        size_t left = plat::thread_stackleft();
        if (left == SIZE_MAX) left = static_cast<size_t>(high - low);
        c.margin = std::min(kStackMargin, left / 4);
        c.limit = reinterpret_cast<uintptr_t>(low) + c.margin;
    } else {
        error("Error querying stack base.");
        uintptr_t here = reinterpret_cast<uintptr_t>(plat::thread_stackpointer());
        c.limit = here > kFallbackDepth ? here - kFallbackDepth : 0;
    }
    return c;
}

// Each thread measures its own stack, once.
const StackCheck &this_thread_stackcheck() {
    thread_local StackCheck check = make_stackcheck();
    return check;
}

}  // namespace

namespace rux {

void systhread_preparestackcheck() { this_thread_stackcheck(); }

size_t systhread_stackmargin() { return this_thread_stackcheck().margin; }

uintptr_t systhread_stacklimit() { return this_thread_stackcheck().limit; }

}  // namespace rux

extern "C" {

RUX_API void systhread_initmain(void) {
    g_main_thread.store(plat::thread_currentid(), std::memory_order_relaxed);
    this_thread_stackcheck();
}

RUX_API long systhread_ismainthread(void) {
    return plat::thread_currentid() == g_main_thread.load(std::memory_order_relaxed);
}

RUX_API long systhread_istimerthread(void) {
    // The scheduler records its thread when it polls in overdrive.
    return plat::thread_currentid() == rux::relaxed_load(&rux::g_sched_threadid);
}

RUX_API t_systhread systhread_self(void) { return plat::thread_currentid(); }

RUX_API long systhread_checkstack(void) {
    const StackCheck &check = this_thread_stackcheck();
    if (check.known) return plat::thread_stackleft() < check.margin;
    return reinterpret_cast<uintptr_t>(plat::thread_stackpointer()) < check.limit;
}

}  // extern "C"
