// The ring between the posting threads and the main thread, and the scheduling of its drains.
// Posting holds the console's lock only to store a slot and the drain only to take one; the
// text is copied before the lock is taken.
#include <cstring>

#include "rux_classic.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "kernel/messages/msgstack.h"
#include "kernel/objects/object_internal.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sysqelem.h"
#include "tools/console.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/jruxwindow_internal.h"

namespace rux {

namespace {

std::atomic<long> g_qelemsets{0};
std::atomic<long> g_clocksets{0};

bool ring_full(t_jruxwindow *x) { return relaxed_load(&x->overflow) || relaxed_load(&x->count) >= x->capacity; }

}  // namespace

void jruxwindow_countschedule(bool clock) { (clock ? g_clocksets : g_qelemsets).fetch_add(1, std::memory_order_relaxed); }

ConsoleDrainSchedule jruxwindow_drainschedule() {
    ConsoleDrainSchedule s;
    s.qelemsets = g_qelemsets.load(std::memory_order_relaxed);
    s.clocksets = g_clocksets.load(std::memory_order_relaxed);
    if (t_jruxwindow *x = console_get()) s.clockpending = relaxed_load(&x->clockpending) != 0;
    return s;
}

void jruxwindow_putpost(t_jruxwindow *x, t_object *object, t_symbol *postname, int kind, int flags,
                        const char *text) {
    // A full ring drops the post without copying it; the check under the lock below decides.
    if (relaxed_load(&x->overflow)) return;
    if (ring_full(x)) {
        std::lock_guard<std::mutex> hold(*x->lock);
        relaxed_store(&x->overflow, static_cast<char>(1));
        return;
    }
    const size_t length = console_textlength(text);
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(length + 1)));
    if (!copy) return;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        if (!x->overflow && x->count < x->capacity) {
            t_postentry &slot = x->entries[x->writeindex];
            slot = t_postentry{object, postname, copy, static_cast<int8_t>(kind), static_cast<int8_t>(flags)};
            x->writeindex = x->writeindex + 1 == x->capacity ? 0 : x->writeindex + 1;
            relaxed_store(&x->count, x->count + 1);
            return;
        }
        relaxed_store(&x->overflow, static_cast<char>(1));
    }
    sysmem_freeptr(copy);
}

// Takes the oldest entry: false when the ring is empty. When this empties a ring that
// overflowed, `report` is set: the caller reports the loss once the lock is left.
bool jruxwindow_getpost(t_jruxwindow *x, t_postentry *out, bool *report) {
    std::lock_guard<std::mutex> hold(*x->lock);
    *report = false;
    if (x->count == 0) return false;
    t_postentry &slot = x->entries[x->readindex];
    *out = slot;
    slot = t_postentry{};
    x->readindex = x->readindex + 1 == x->capacity ? 0 : x->readindex + 1;
    relaxed_store(&x->count, x->count - 1);
    if (x->count == 0 && x->overflow) {
        relaxed_store(&x->overflow, static_cast<char>(0));
        *report = true;
    }
    return true;
}

void jruxwindow_freering(t_jruxwindow *x) {
    if (!x->entries) return;
    std::lock_guard<std::mutex> hold(*x->lock);
    for (; x->count > 0; --x->count) {
        t_postentry &slot = x->entries[x->readindex];
        sysmem_freeptr(slot.text);
        slot = t_postentry{};
        x->readindex = x->readindex + 1 == x->capacity ? 0 : x->readindex + 1;
    }
}

void jruxwindow_scheduledrain(t_jruxwindow *x) {
    if (msgstack_on()) {
        sysqelem_set(x->sysqelem);
        return;
    }
    const double now = static_cast<double>(gettime());
    const double next = relaxed_load(&x->nextdraintime);
    if (now >= next) {
        relaxed_store(&x->nextdraintime, now + kDrainInterval);
        qelem_set(x->drainqelem);
        jruxwindow_countschedule(false);
    } else if (!relaxed_load(&x->clockpending)) {
        relaxed_store(&x->clockpending, static_cast<int32_t>(1));
        clock_fdelay(x->clock, next - now);
        jruxwindow_countschedule(true);
    }
}

void jruxwindow_clocktick(t_jruxwindow *x) {
    relaxed_store(&x->nextdraintime, static_cast<double>(gettime()) + kDrainInterval);
    qelem_set(x->drainqelem);
}

}  // namespace rux
