/*
 * Issues Linux's membarrier call, registering the process once beforehand because the kernel
 * refuses the private expedited command without it.
 */
#include "plat_membarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace plat {

namespace {

bool g_available = false;

long membarrier(int cmd) { return syscall(__NR_membarrier, cmd, 0, 0); }

}  // namespace

bool membarrier_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        long supported = membarrier(MEMBARRIER_CMD_QUERY);
        // A failed query answers -1, whose bits would all pass the mask test.
        g_available = supported > 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
                      membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    });
    return g_available;
}

bool membarrier_all() { return membarrier_init() && membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0; }

}  // namespace plat
