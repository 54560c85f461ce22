// Safe reclamation of connection records. Sends walk an outlet's connections without a lock
// while other code, on the same thread (a receiver) or another, may remove connections. A removed
// record is unlinked at once but freed only when no thread is walking any outlet: each thread
// counts its walks in a slot of its own (plain stores and compiler barriers on the hot path), and
// the rare reclaimer issues a process-wide barrier before it reads the slots.
#pragma once

#include <atomic>
#include <cstdint>

#include "dll.h"

namespace rux {

struct WalkSlot {
    std::atomic<long> walking{0};
};

// The calling thread's state of sends, in one thread-local record so that a send reaches all
// of it through one address: its walk slot (made on first use), the depth of nested sends, the
// stack address below which a send asks the stack check (learnt at the first check that is
// due), and whether the stack check has cut the thread's chain of sends, which holds until the
// thread's outermost send has returned. The record is in initial-exec thread-local storage so that the hot path reads it
// without a call; the runtime library is therefore loaded with the program, never first by
// dlopen.
struct ThreadSends {
    WalkSlot *slot;
    long depth;
    uintptr_t check_below;
    bool cut;
};
extern __thread ThreadSends t_sends __attribute__((tls_model("initial-exec")));
WalkSlot &walk_slot_make();
inline WalkSlot &walk_slot() { return t_sends.slot ? *t_sends.slot : walk_slot_make(); }

// Whether the stack check has cut the calling thread's chain of sends and the chain is still
// unwinding: whatever runs now is the unwind of a loop.
inline bool sends_unwinding_cut_chain() { return t_sends.cut; }

// Whether walkers must order their slot store with a full fence themselves (no process-wide
// barrier on this system).
extern bool g_walk_needs_fence;
// Set while removed records wait to be freed.
extern std::atomic<bool> g_walk_limbo;

inline void walk_enter(WalkSlot &slot) {
    slot.walking.store(slot.walking.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (g_walk_needs_fence)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    else
        std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Answers whether the thread has no walk in progress any more.
inline bool walk_leave(WalkSlot &slot) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    long left = slot.walking.load(std::memory_order_relaxed) - 1;
    slot.walking.store(left, std::memory_order_release);
    return left == 0;
}

// Hands an unlinked connection record over to be freed once no walk can reach it. Under the
// global lock.
void walk_retire(t_dll *record);
// The same for any block that readers inside a walk may still hold: `release` frees it once no
// walk can reach it. Under the global lock.
void walk_retire_block(void *block, void (*release)(void *));

// Frees the retired records when no thread is walking. While the calling thread holds a retire
// batch open, it leaves them for the batch's end.
void walk_reclaim();

// A short read of a structure whose retired parts go through walk_retire_block: the thread
// counts as walking while the guard lives. Unlike the end of a send it leaves the thread's
// chain state alone.
class WalkReadGuard {
public:
    WalkReadGuard() : slot_(walk_slot()) { walk_enter(slot_); }
    ~WalkReadGuard() {
        if (walk_leave(slot_) && g_walk_limbo.load(std::memory_order_relaxed)) walk_reclaim();
    }
    WalkReadGuard(const WalkReadGuard &) = delete;
    WalkReadGuard &operator=(const WalkReadGuard &) = delete;

private:
    WalkSlot &slot_;
};

// While one is open on a thread, records that thread retires wait for the batch to end and are
// then reclaimed together behind one process-wide barrier: freeing the cords of a large patcher
// costs one barrier, not one per cord. Batches nest; only the outermost end reclaims.
class WalkRetireBatch {
public:
    WalkRetireBatch();
    ~WalkRetireBatch();
    WalkRetireBatch(const WalkRetireBatch &) = delete;
    WalkRetireBatch &operator=(const WalkRetireBatch &) = delete;
};

// How many reclaim passes have issued the process-wide barrier since the program started.
unsigned long walk_barrier_count();

// The thread's outermost walk has ended: a cut chain has unwound, and removed records may be
// freed.
inline void walk_settled() {
    t_sends.cut = false;
    if (g_walk_limbo.load(std::memory_order_relaxed)) walk_reclaim();
}

}  // namespace rux
