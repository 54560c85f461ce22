#include "platform/plat_heapfollow.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/plat_largepages.h"

namespace plat {

namespace {

constexpr uintptr_t kPage = 4096;

// The end of the heap as last followed.
std::atomic<uintptr_t> g_followed{0};

}  // namespace

bool heap_follow() {
    // The C library keeps the break it set: asking for it makes no system call.
    const uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kPage - 1);
    uintptr_t from = g_followed.load(std::memory_order_relaxed);
    if (top == from) return false;
    // A heap that shrank is followed from its new end; each range is mapped by one thread only.
    if (!g_followed.compare_exchange_strong(from, top, std::memory_order_relaxed) || from == 0 || top < from)
        return false;
    // The heap may shrink at any moment: only the system maps the range, and it refuses a range
    // that is no longer there instead of faulting.
    populate_now(reinterpret_cast<void *>(from), top - from);
    return true;
}

}  // namespace plat
