// Thread identities.
#include <atomic>

#include "rux_systhread.h"
#include "platform/plat_thread.h"

namespace {
// Holds the identity stored by systhread_initmain, against which systhread_ismainthread compares
// its caller; it is 0 until then.
std::atomic<uint32_t> g_main_thread{0};
}

extern "C" {

RUX_API void systhread_initmain(void) { g_main_thread.store(plat::thread_currentid(), std::memory_order_relaxed); }

RUX_API long systhread_ismainthread(void) {
    return plat::thread_currentid() == g_main_thread.load(std::memory_order_relaxed);
}

}
