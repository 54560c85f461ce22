// The slot pool, key order and index of a dictionary.
#include "kernel/containers/dict_store.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rux {

namespace {

// Up to this many slots a lookup scans them; beyond, the index answers.
constexpr uint32_t kScanLimit = 8;
constexpr uint32_t kMinBuckets = 16;

inline uint32_t bucket_of(const t_symbol *key, uint32_t mask) { return dict_bucket_of(key, mask); }

uint64_t segment_size(const DictStore &s, int seg) { return uint64_t{1} << (s.firstshift + seg); }

bool add_segment(DictStore &s) {
    // Segments of F, 2F, 4F, ... slots: after k of them the capacity is F * (2^k - 1).
    int seg = 0;
    while (seg < kMaxSegments && segment_size(s, seg) - segment_size(s, 0) <= s.capacity) ++seg;
    --seg;
    if (seg < 0 || seg >= kMaxSegments - 1 || s.capacity + segment_size(s, seg) > 0x7FFFFFFFu) return false;
    auto *block = static_cast<DictSlot *>(std::malloc(sizeof(DictSlot) * segment_size(s, seg)));
    if (!block) return false;
    if (seg < kInlineSegments) {
        s.seg[seg] = block;
    } else {
        if (!s.more) {
            s.more = static_cast<DictSlot **>(std::calloc(kMaxSegments - kInlineSegments, sizeof(DictSlot *)));
            if (!s.more) {
                std::free(block);
                return false;
            }
        }
        s.more[seg - kInlineSegments] = block;
    }
    s.capacity += static_cast<uint32_t>(segment_size(s, seg));
    return true;
}

inline uint32_t *buckets_of(uint32_t *block) { return block + 1; }

void index_put(uint32_t *index, uint32_t mask, t_symbol *key, uint32_t slot) {
    uint32_t b = bucket_of(key, mask);
    while (index[b]) b = (b + 1) & mask;
    index[b] = slot + 1;
}

struct Retired {
    void *block;
    Retired *next;
};

// Builds the index for the live slots with room for at least `want` keys at half load.
bool index_rebuild(DictStore &s, uint32_t want) {
    uint32_t buckets = kMinBuckets;
    while (buckets < want * 2) buckets <<= 1;
    auto *block = static_cast<uint32_t *>(std::calloc(buckets + 1, sizeof(uint32_t)));
    auto *retired = s.index ? static_cast<Retired *>(std::malloc(sizeof(Retired))) : nullptr;
    if (!block || (s.index && !retired)) {
        std::free(block);
        std::free(retired);
        return false;
    }
    const uint32_t mask = buckets - 1;
    block[0] = mask;
    for (uint32_t i = s.head; i != kNoSlot; i = store_slot(s, i).next) index_put(buckets_of(block), mask, store_slot(s, i).key, i);
    if (retired) {
        retired->block = s.index;
        retired->next = static_cast<Retired *>(s.retired);
        s.retired = retired;
    }
    __atomic_store_n(&s.index, block, __ATOMIC_RELEASE);
    s.indexmask = mask;
    return true;
}

void index_erase(DictStore &s, t_symbol *key, uint32_t slot) {
    const uint32_t mask = s.indexmask;
    uint32_t *index = buckets_of(s.index);
    uint32_t p = bucket_of(key, mask);
    while (index[p] && index[p] != slot + 1) p = (p + 1) & mask;
    if (!index[p]) return;
    // Backward shift: later keys of the run move up so that no probe stops at a hole.
    for (uint32_t j = (p + 1) & mask; index[j]; j = (j + 1) & mask) {
        const uint32_t home = bucket_of(store_slot(s, index[j] - 1).key, mask);
        const bool movable = p <= j ? (home <= p || home > j) : (home <= p && home > j);
        if (movable) {
            index[p] = index[j];
            p = j;
        }
    }
    index[p] = 0;
}

void unlink(DictStore &s, uint32_t i) {
    DictSlot &x = store_slot(s, i);
    if (x.prev != kNoSlot) store_slot(s, x.prev).next = x.next;
    else s.head = x.next;
    if (x.next != kNoSlot) store_slot(s, x.next).prev = x.prev;
    else s.tail = x.prev;
}

void link_last(DictStore &s, uint32_t i) {
    DictSlot &x = store_slot(s, i);
    x.prev = s.tail;
    x.next = kNoSlot;
    if (s.tail != kNoSlot) store_slot(s, s.tail).next = i;
    else s.head = i;
    s.tail = i;
}

}  // namespace

void store_init(DictStore &s, uint32_t firstslots) {
    // The slots are set as they are taken.
    std::memset(static_cast<void *>(&s), 0, offsetof(DictStore, first));
    new (&s.lock) SpinLock();
    new (&s.seq) std::atomic<uint32_t>(0);
    s.seg[0] = s.first;
    s.firstshift = static_cast<uint32_t>(__builtin_ctz(firstslots));
    s.capacity = firstslots;
    s.head = s.tail = s.freelist = kNoSlot;
}

void store_destroy(DictStore &s) {
    for (int i = 1; i < kInlineSegments; ++i) std::free(s.seg[i]);
    if (s.more)
        for (int i = 0; i < kMaxSegments - kInlineSegments; ++i) std::free(s.more[i]);
    std::free(s.more);
    std::free(s.index);
    for (auto *r = static_cast<Retired *>(s.retired); r;) {
        Retired *next = r->next;
        std::free(r->block);
        std::free(r);
        r = next;
    }
    std::free(s.handed);
    const int32_t readonly = s.readonly;
    const uint32_t generation = s.generation;
    const uint32_t seq = s.seq.load(std::memory_order_relaxed);
    store_init(s, 1u << s.firstshift);
    s.readonly = readonly;
    s.generation = generation + 1;
    s.seq.store(seq + 2, std::memory_order_relaxed);
}

uint32_t store_find(const DictStore &s, t_symbol *key) {
    if (!key) return kNoSlot;
    if (s.index) {
        const uint32_t mask = s.indexmask;
        const uint32_t *index = buckets_of(s.index);
        for (uint32_t b = bucket_of(key, mask);; b = (b + 1) & mask) {
            const uint32_t v = index[b];
            if (!v) return kNoSlot;
            if (store_slot(s, v - 1).key == key) return v - 1;
        }
    }
    for (uint32_t i = 0; i < s.used; ++i)
        if (store_slot(s, i).key == key) return i;
    return kNoSlot;
}


uint32_t store_add(DictStore &s, t_symbol *key, const t_atom &value, int32_t flags) {
    uint32_t i;
    if (s.freelist != kNoSlot) {
        i = s.freelist;
        s.freelist = store_slot(s, i).next;
    } else {
        if (s.used == s.capacity && !add_segment(s)) return kNoSlot;
        i = s.used;
    }
    DictSlot &x = store_slot(s, i);
    x.key = key;
    x.value = value;
    x.flags = flags;
    x.seq = s.nextseq++;
    // The slot is filled before readers without the lock may look at it.
    if (i == s.used) __atomic_store_n(&s.used, i + 1, __ATOMIC_RELEASE);
    link_last(s, i);
    ++s.count;
    if (s.index) {
        if (s.count * 2 > s.indexmask + 1 ? index_rebuild(s, s.count) : (index_put(buckets_of(s.index), s.indexmask, key, i), true))
            return i;
    } else if (s.used <= kScanLimit || index_rebuild(s, s.count)) {
        return i;
    }
    // No memory for the index: undo.
    unlink(s, i);
    --s.count;
    x.key = nullptr;
    x.next = s.freelist;
    s.freelist = i;
    return kNoSlot;
}

void store_move_last(DictStore &s, uint32_t i) {
    DictSlot &x = store_slot(s, i);
    // A visit about to go to this key goes on to the key after it; when it is the last key the
    // visit still reaches it again at its new (same) place.
    for (DictVisit *v = s.visits; v; v = v->outer)
        if (v->next == i && x.next != kNoSlot) v->next = x.next;
    if (s.tail == i) return;
    unlink(s, i);
    link_last(s, i);
}

bool store_remove(DictStore &s, uint32_t i) {
    DictSlot &x = store_slot(s, i);
    if (s.index) index_erase(s, x.key, i);
    bool held = false;
    for (DictVisit *v = s.visits; v; v = v->outer) {
        if (v->next == i) v->next = x.next;
        if (v->current == i && !v->current_dead) {
            // The outermost visit holding it recycles it; inner ones only note it gone.
            held = true;
        }
    }
    if (held) {
        DictVisit *owner = nullptr;
        for (DictVisit *v = s.visits; v; v = v->outer)
            if (v->current == i) owner = v;
        owner->current_dead = true;
    }
    unlink(s, i);
    --s.count;
    x.key = nullptr;
    x.next = kDeadSlot;
    // The index keeps its size: readers may be looking into it, so a smaller one could not
    // replace it before the dictionary goes.
    return !held;
}

void store_recycle(DictStore &s, uint32_t i) {
    DictSlot &x = store_slot(s, i);
    x.key = nullptr;
    x.value.a_type = A_NOTHING;
    x.value.a_w.w_obj = nullptr;
    x.next = s.freelist;
    s.freelist = i;
    if (i < s.handedcap) s.handed[i] = nullptr;
}

bool store_set_handed(DictStore &s, uint32_t i, t_dictionary_entry *e) {
    if (i >= s.handedcap) {
        uint32_t cap = s.capacity;
        auto *grown = static_cast<t_dictionary_entry **>(std::realloc(s.handed, sizeof(t_dictionary_entry *) * cap));
        if (!grown) return false;
        std::memset(grown + s.handedcap, 0, sizeof(t_dictionary_entry *) * (cap - s.handedcap));
        s.handed = grown;
        s.handedcap = cap;
    }
    s.handed[i] = e;
    return true;
}

}  // namespace rux
