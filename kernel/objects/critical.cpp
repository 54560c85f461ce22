/*
 * Locks named by a region pointer, where null and RUX_CRITICAL_GLOBAL both stand for one shared
 * region. Enter, exit and tryenter pass their argument through the same resolution, so a pair
 * given the same value works on the same mutex. Slots get their own region either at once or on
 * first use, and fall back to the shared one when memory runs out.
 */
#include "critical.h"

#include <atomic>
#include <new>

namespace {

thread_local long t_regions_made = 0;

}  // namespace

namespace rux {

long critical_regions_made() { return t_regions_made; }

t_critical critical_global() {
    // Never destroyed: threads may still take it while the process exits.
    static t_critical_section *global = new t_critical_section;
    return global;
}

t_critical critical_slot(t_critical *slot) {
    auto *atomic_slot = reinterpret_cast<std::atomic<t_critical> *>(slot);
    t_critical current = atomic_slot->load(std::memory_order_acquire);
    if (current && current != RUX_CRITICAL_GLOBAL) return current;
    if (current == RUX_CRITICAL_GLOBAL) return critical_global();
    t_critical made = new (std::nothrow) t_critical_section;
    if (!made) return critical_global();
    ++t_regions_made;
    t_critical expected = nullptr;
    // Only one thread can swap null for its region. A loser gets the winner's value in expected
    // and must use that, or two threads would hold different locks for one slot.
    if (!atomic_slot->compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;  // another thread filled the slot first
        return (expected == RUX_CRITICAL_GLOBAL) ? critical_global() : expected;
    }
    return made;
}

}  // namespace rux

namespace {

inline t_critical_section *resolve(t_critical region) {
    if (!region || region == RUX_CRITICAL_GLOBAL) return rux::critical_global();
    return region;
}

}  // namespace

extern "C" {

RUX_API void critical_new(t_critical *slot) {
    if (!slot) return;
    *slot = nullptr;
    *slot = new (std::nothrow) t_critical_section;
    if (*slot) ++t_regions_made;
}

RUX_API void critical_enter(t_critical region) { resolve(region)->mutex.lock(); }

RUX_API void critical_exit(t_critical region) { resolve(region)->mutex.unlock(); }

// Answers 0 when the lock was taken and 1 when it was not.
RUX_API short critical_tryenter(t_critical region) {
    return resolve(region)->mutex.try_lock() ? 0 : 1;
}

RUX_API void critical_free(t_critical region) {
    if (!region || region == RUX_CRITICAL_GLOBAL || region->embedded) return;
    delete region;
}

}  // extern "C"
