#include "kernel/walk_guard.h"

#include <mutex>
#include <vector>

#include "rux_critical.h"
#include "rux_oldclass.h"
#include "platform/plat_membarrier.h"

namespace rux {

bool g_walk_needs_fence = !plat::membarrier_init();
std::atomic<bool> g_walk_limbo{false};

namespace {

// Slots are never freed: a thread that ends leaves its slot at 0 for the next thread.
std::mutex g_slots_mutex;
std::vector<WalkSlot *> &slots() {
    static auto *all = new std::vector<WalkSlot *>;
    return *all;
}
std::vector<WalkSlot *> &free_slots() {
    static auto *all = new std::vector<WalkSlot *>;
    return *all;
}

// Gives the thread's slot back when the thread ends.
struct SlotHolder {
    WalkSlot *slot = nullptr;
    ~SlotHolder() {
        if (!slot) return;
        t_sends.slot = nullptr;
        std::lock_guard<std::mutex> lock(g_slots_mutex);
        free_slots().push_back(slot);
    }
};

thread_local SlotHolder t_holder;

std::vector<t_dll *> &limbo() {
    static auto *records = new std::vector<t_dll *>;
    return *records;
}

bool any_thread_walking() {
    std::lock_guard<std::mutex> lock(g_slots_mutex);
    for (WalkSlot *s : slots())
        if (s->walking.load(std::memory_order_acquire) != 0) return true;
    return false;
}

}  // namespace

__thread ThreadSends t_sends __attribute__((tls_model("initial-exec"))) = {nullptr, 0, UINTPTR_MAX, false};

WalkSlot &walk_slot_make() {
    if (!t_holder.slot) {
        std::lock_guard<std::mutex> lock(g_slots_mutex);
        if (!free_slots().empty()) {
            t_holder.slot = free_slots().back();
            free_slots().pop_back();
        } else {
            t_holder.slot = new WalkSlot;
            slots().push_back(t_holder.slot);
        }
    }
    t_sends.slot = t_holder.slot;
    return *t_holder.slot;
}

void walk_retire(t_dll *record) {
    limbo().push_back(record);
    g_walk_limbo.store(true, std::memory_order_relaxed);
    if (walk_slot().walking.load(std::memory_order_relaxed) == 0) walk_reclaim();
}

void walk_reclaim() {
    std::vector<t_dll *> doomed;
    critical_enter(nullptr);
    if (!limbo().empty()) {
        // After the barrier every walk that could still reach a retired record shows in its
        // thread's slot; walks that start later cannot reach them.
        if (!g_walk_needs_fence) plat::membarrier_all();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!any_thread_walking()) {
            doomed.swap(limbo());
            g_walk_limbo.store(false, std::memory_order_relaxed);
        }
    }
    critical_exit(nullptr);
    for (t_dll *d : doomed) {
        d->next = d->prev = nullptr;  // already unlinked
        freeobject(d);
    }
}

}  // namespace rux
