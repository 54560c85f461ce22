// Lock slots of the kernel: a slot holds null until its first user makes the region, and a
// slot that still holds null or -1 when used selects the global region.
#pragma once

#include "rux_critical.h"
#include "platform/threads/plat_mutex.h"

// A region. One that lives inside another record (`embedded`) goes with that record:
// critical_free leaves it alone.
struct t_critical_section {
    plat::RecursiveMutex mutex;
    bool embedded = false;
};

namespace rux {

// The global region. It always exists, so kernel calls made before start-up are safe.
t_critical critical_global();

// Makes the region of a lock slot on first use (thread-safe) and answers it; answers the
// global region when none can be made.
t_critical critical_slot(t_critical *slot);

// How many regions critical_new and critical_slot have made on the calling thread (tests count
// the work of the containers with it).
long critical_regions_made();

// Enters a region for the life of the guard.
class CriticalGuard {
public:
    explicit CriticalGuard(t_critical region) : region_(region) { critical_enter(region_); }
    ~CriticalGuard() { critical_exit(region_); }
    CriticalGuard(const CriticalGuard &) = delete;
    CriticalGuard &operator=(const CriticalGuard &) = delete;

private:
    t_critical region_;
};

}  // namespace rux
