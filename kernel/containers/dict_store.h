// The storage of a dictionary: its entries live in a pool of slots that never move (segments of
// growing size), linked in the order their keys were stored, with an open-addressing index from
// key to slot once the dictionary outgrows a short scan. Entry objects are made only when a
// caller is handed one (dictionary_funall) and live until their entry goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "rux_atom.h"
#include "rux_dictionary.h"

namespace rux {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
// The `next` of a slot whose entry was removed while a visit's callback held it.
constexpr uint32_t kDeadSlot = 0xFFFFFFFEu;

struct DictSlot {
    t_symbol *key;   // null: free (or dead, see kDeadSlot)
    t_atom value;
    int32_t flags;   // DICTIONARY_ENTRY_REFERENCE / _DATA: the value is only held
    uint32_t seq;    // when the key came into the table: the key listing's order within a bucket
    uint32_t next;   // key order; the free list for free slots
    uint32_t prev;
};

// Values a dictionary holds plain until a caller asks for their object (the JSON reader stores
// its strings and arrays so): a text, the block holding it (from sysmem_newptr), and a list of
// atoms as an array owning them would hold it, the block of atoms (its size gives the count; null
// when empty). They never leave the dictionary's files: every way out turns them into the
// symbol, string or atom array they stand for, and the block moves into that object unchanged.
constexpr short kPlainText = 0x70;
constexpr short kPlainAtoms = 0x71;

inline bool atom_is_plain(const t_atom &a) { return a.a_type == kPlainText || a.a_type == kPlainAtoms; }

inline bool slot_owns(const DictSlot &s) {
    return s.value.a_type == A_OBJ && !(s.flags & (DICTIONARY_ENTRY_REFERENCE | DICTIONARY_ENTRY_DATA));
}

// One visit in progress, innermost first: the slot its callback holds and the one it goes to next.
struct DictVisit {
    uint32_t current = kNoSlot;
    uint32_t next = kNoSlot;
    bool current_dead = false;
    uint32_t generation = 0;
    DictVisit *outer = nullptr;
};

// A short lock: every hold is a handful of loads and stores, and nothing is called while held.
class SpinLock {
public:
    void lock() {
        for (int spins = 0; flag_.exchange(true, std::memory_order_acquire); ++spins) {
            while (flag_.load(std::memory_order_relaxed)) {
                if (++spins > 64) std::this_thread::yield();
                else __builtin_ia32_pause();
            }
        }
    }
    void unlock() { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

class SpinGuard {
public:
    explicit SpinGuard(SpinLock &l) : l_(l) { l_.lock(); }
    ~SpinGuard() { l_.unlock(); }
    SpinGuard(const SpinGuard &) = delete;
    SpinGuard &operator=(const SpinGuard &) = delete;

private:
    SpinLock &l_;
};

constexpr uint32_t kFirstSlots = 2;  // the first segment, in the dictionary; each next one doubles
// A dictionary whose keys are known when it is made (the JSON reader's) holds up to this many
// slots in its first segment, so that its entries live in the same block as its record.
constexpr uint32_t kMostFirstSlots = 16;
constexpr int kInlineSegments = 4;   // F + 2F + 4F + 8F slots before the segment table is needed
constexpr int kMaxSegments = 30;

struct DictStore {
    DictSlot *seg[kInlineSegments];
    DictSlot **more;                  // segments from kInlineSegments on, made when needed
    // The buckets - 1, then slot + 1 per bucket (0 empty); null while small. Replaced blocks are
    // kept until the dictionary goes, since a reader may still be looking into one.
    uint32_t *index;
    void *retired;
    t_dictionary_entry **handed;      // entry objects handed out, by slot; null until one is
    DictVisit *visits;
    uint32_t capacity;                // slots in the segments made so far
    uint32_t used;                    // slots ever taken from the segments
    uint32_t count;                   // live entries
    uint32_t head, tail, freelist;
    uint32_t indexmask;               // buckets - 1
    uint32_t handedcap;
    uint32_t nextseq;
    uint32_t generation;              // bumped by clear: visits of the old contents end
    int32_t readonly;
    uint32_t firstshift;              // the first segment holds 2^firstshift slots; never changes
    SpinLock lock;
    // Even while no change is under way: readers read without the lock and check that it stayed
    // the same (and even) across their read, else read again under the lock.
    std::atomic<uint32_t> seq;
    // The first segment, in the dictionary itself: kFirstSlots, or up to kMostFirstSlots in a
    // record made larger for them (store_record_size).
    DictSlot first[kFirstSlots];
};

// The bytes of a record ending in a DictStore whose first segment holds `slots` (a power of two).
constexpr size_t store_record_size(size_t record, uint32_t slots) {
    return record - sizeof(DictSlot) * kFirstSlots + sizeof(DictSlot) * slots;
}

// Holds the lock for a change of the store, so that readers without the lock see it happen. A
// read-only dictionary is changed without the lock (its owner makes sure nobody reads it
// meanwhile), except for the turning of strings into symbols, which its readers do (`always`).
class WriteGuard {
public:
    explicit WriteGuard(DictStore &s, bool always = false) : s_(s), locked_(always || !s.readonly) {
        if (locked_) s_.lock.lock();
        s_.seq.store(s_.seq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    ~WriteGuard() {
        s_.seq.store(s_.seq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (locked_) s_.lock.unlock();
    }
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

private:
    DictStore &s_;
    bool locked_;
};

// A read of the store without the lock: begin, read (store_find_unlocked and the slot), then
// valid() tells whether what was read holds.
class OptimisticRead {
public:
    explicit OptimisticRead(const DictStore &s) : s_(s), seq_(s.seq.load(std::memory_order_acquire)) {}
    bool usable() const { return !(seq_ & 1); }
    bool valid() const {
        std::atomic_thread_fence(std::memory_order_acquire);
        return s_.seq.load(std::memory_order_relaxed) == seq_;
    }

private:
    const DictStore &s_;
    uint32_t seq_;
};

// The slot at an index (the index must be below `used`).
inline DictSlot &store_slot(const DictStore &s, uint32_t i) {
    // Segment k holds slots F * (2^k - 1) to F * (2^(k+1) - 1) - 1, F the first segment's size.
    // With j = i + F, segment k starts where j reaches F * 2^k: the top bit of j gives the
    // segment, the bits below it the offset.
    const uint32_t shift = s.firstshift;
    const uint32_t j = i + (1u << shift);
    const int top = 31 - __builtin_clz(j);
    const int seg = top - static_cast<int>(shift);
    const uint32_t off = j ^ (1u << top);
    return __builtin_expect(seg < kInlineSegments, 1) ? s.seg[seg][off] : s.more[seg - kInlineSegments][off];
}

// `firstslots` (a power of two, at most kMostFirstSlots) is the room the record has for its
// first segment.
void store_init(DictStore &s, uint32_t firstslots = kFirstSlots);
// Frees the memory of the store (not the values: the caller releases them first).
void store_destroy(DictStore &s);

// The slot of a key, or kNoSlot. The lock is held by the caller.
uint32_t store_find(const DictStore &s, t_symbol *key);
// The same without the lock, inside an OptimisticRead: never reads outside the store's blocks,
// and answers whatever it saw; the read's valid() says whether that holds.
inline uint32_t store_find_unlocked(const DictStore &s, t_symbol *key);

// Takes a slot for a new key at the end of the key order, or kNoSlot when memory runs out.
uint32_t store_add(DictStore &s, t_symbol *key, const t_atom &value, int32_t flags);

// Moves an existing slot to the end of the key order (a store under a key that exists), keeping
// the visits' next slots where the key order would have them.
void store_move_last(DictStore &s, uint32_t i);

// Takes a slot out of the index and the key order. Answers true when the caller may recycle it
// at once (store_recycle); false when a visit's callback holds it, which then recycles it.
bool store_remove(DictStore &s, uint32_t i);
void store_recycle(DictStore &s, uint32_t i);

// The slots in key order.
template <class F>
void store_each(const DictStore &s, F &&f) {
    for (uint32_t i = s.head; i != kNoSlot; i = store_slot(s, i).next) f(i, store_slot(s, i));
}

// The entry object of a slot, if one was handed out.
inline t_dictionary_entry *store_handed(const DictStore &s, uint32_t i) {
    return i < s.handedcap ? s.handed[i] : nullptr;
}
// Records the entry object of a slot; false when memory runs out.
bool store_set_handed(DictStore &s, uint32_t i, t_dictionary_entry *e);

inline uint32_t dict_bucket_of(const t_symbol *key, uint32_t mask) {
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & mask;
}

inline uint32_t store_find_unlocked(const DictStore &s, t_symbol *key) {
    if (!key) return kNoSlot;
    // Slots below `used` always have their segment; the index block carries its own mask.
    const uint32_t used = __atomic_load_n(&s.used, __ATOMIC_ACQUIRE);
    if (uint32_t *block = __atomic_load_n(&s.index, __ATOMIC_ACQUIRE)) {
        const uint32_t mask = block[0];
        const uint32_t *index = block + 1;
        uint32_t b = dict_bucket_of(key, mask);
        for (uint32_t probes = 0; probes <= mask; ++probes, b = (b + 1) & mask) {
            const uint32_t v = __atomic_load_n(&index[b], __ATOMIC_RELAXED);
            if (!v || v > used) return kNoSlot;
            if (__atomic_load_n(&store_slot(s, v - 1).key, __ATOMIC_RELAXED) == key) return v - 1;
        }
        return kNoSlot;
    }
    for (uint32_t i = 0; i < used; ++i)
        if (__atomic_load_n(&store_slot(s, i).key, __ATOMIC_RELAXED) == key) return i;
    return kNoSlot;
}

}  // namespace rux
