#include "walk_guard.h"

#include <mutex>
#include <vector>

#include "rux_critical.h"
#include "rux_oldclass.h"
#include "platform/threads/plat_membarrier.h"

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

// The depth of retire batches open on this thread.
thread_local int t_batch_depth = 0;

std::atomic<unsigned long> g_barriers{0};

struct Retired {
    void *block;
    void (*release)(void *);
};

std::vector<Retired> &limbo() {
    static auto *records = new std::vector<Retired>;
    return *records;
}

void release_record(void *block) {
    auto *d = static_cast<t_dll *>(block);
    d->next = d->prev = nullptr;  // already unlinked
    freeobject(d);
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

void walk_retire(t_dll *record) { walk_retire_block(record, release_record); }

void walk_retire_block(void *block, void (*release)(void *)) {
    limbo().push_back({block, release});
    g_walk_limbo.store(true, std::memory_order_relaxed);
    if (walk_slot().walking.load(std::memory_order_relaxed) == 0) walk_reclaim();
}

WalkRetireBatch::WalkRetireBatch() { ++t_batch_depth; }

WalkRetireBatch::~WalkRetireBatch() {
    if (--t_batch_depth == 0 && g_walk_limbo.load(std::memory_order_relaxed) &&
        walk_slot().walking.load(std::memory_order_relaxed) == 0)
        walk_reclaim();
}

unsigned long walk_barrier_count() { return g_barriers.load(std::memory_order_relaxed); }

void walk_reclaim() {
    if (t_batch_depth > 0) return;
    std::vector<Retired> doomed;
    critical_enter(nullptr);
    if (!limbo().empty()) {
        // After the barrier every walk that could still reach a retired record shows in its
        // thread's slot; walks that start later cannot reach them.
        if (!g_walk_needs_fence) plat::membarrier_all();
        g_barriers.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!any_thread_walking()) {
            doomed.swap(limbo());
            g_walk_limbo.store(false, std::memory_order_relaxed);
        }
    }
    critical_exit(nullptr);
    for (const Retired &r : doomed) r.release(r.block);
}

}  // namespace rux
