// The small-block allocator: size-class free lists over large chunks that are never given
// back. The next chunk is allocated ahead (in the idle tick when possible) so that an
// allocation on the scheduler thread rarely reaches the heap, and each thread keeps a cache of
// the smaller free blocks so that most allocations take no lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "rux_critical.h"
#include "rux_post.h"
#include "app/startup/main.h"
#include "kernel/objects/critical.h"
#include "getbytes_pool.h"
#include "sysmem.h"
#include "platform/plat_largepages.h"
#include "system/scheduling/sched_level.h"

#if defined(RUX_ASAN)
#include <sanitizer/asan_interface.h>
#define RUX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define RUX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define RUX_POISON(p, n) ((void)(p), (void)(n))
#define RUX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

extern "C" {
short g_rux_memislow = 0;
}

namespace rux {

namespace {

struct Pool {
    char *current = nullptr;   // next free byte of the current chunk
    char *first_raw = nullptr; // the first chunk, as allocated
    char *end = nullptr;       // end of the current chunk
    char *low_water = nullptr; // 1,024 bytes before the end
    char *reserve = nullptr;   // the next chunk, allocated ahead
    char **free_lists = nullptr;
    uint32_t chunk_size = 0;
    uint32_t alignment = 0;
    uint32_t classes = 0;
    uint32_t size_mask = 0;    // shares a bit with a rounded size that is too big to pool
    long given = 0;
    long taken_back = 0;
    long blocks = 0;  // blocks out now, less those the thread caches count
    uint32_t shift = 0;
};

constexpr uint32_t kLowWaterMargin = 1024;

Pool g_pools[2];
std::atomic<int> g_pools_ready{0};
t_critical g_pool_lock = nullptr;

t_critical pool_lock() { return critical_slot(&g_pool_lock); }

inline uint32_t round_up(uint32_t n, uint32_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

// A chunk with its start rounded to the pool's alignment; its bytes stay poisoned until
// they are carved. Chunks come from regions backed by large pages where the system has them
// (a big patcher's objects then cost far fewer page faults and translation misses); under the
// address sanitizer they stay on the heap, where its leak check sees the pointers they hold.
char *chunk_alloc(const Pool &pool) {
#if !defined(RUX_ASAN)
    if (void *piece = plat::largepage_piece(pool.chunk_size, pool.alignment)) return static_cast<char *>(piece);
#endif
    char *raw = sysmem_heapalloc(static_cast<size_t>(pool.chunk_size) + pool.alignment);
    if (!raw) return nullptr;
    uintptr_t mask = static_cast<uintptr_t>(pool.alignment) - 1;
    char *start = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + mask) & ~mask);
    RUX_POISON(start, pool.chunk_size);
    return start;
}

void pool_make(Pool &pool, uint32_t alignment, uint32_t classes, uint32_t chunk_size, uint32_t shift) {
    CriticalGuard guard(pool_lock());
    if (pool.free_lists) return;
    pool.alignment = alignment;
    pool.classes = classes;
    pool.chunk_size = chunk_size;
    pool.shift = shift;
    pool.size_mask = 1u - alignment * classes;
    pool.first_raw = chunk_alloc(pool);
    pool.current = pool.first_raw;
    pool.end = pool.current ? pool.current + chunk_size : nullptr;
    pool.low_water = pool.end ? pool.end - kLowWaterMargin : nullptr;
    pool.reserve = nullptr;
    pool.free_lists = new char *[classes]();
    pool.given = 0;
    pool.taken_back = 0;
}

void pools_make() {
    pool_make(g_pools[0], 8, 2048, 262144, 3);
    pool_make(g_pools[1], 16, 512, 32768, 4);
    g_pools_ready.store(1, std::memory_order_release);
}

void pools_ensure() {
    static std::once_flag once;
    if (!g_pools_ready.load(std::memory_order_acquire)) std::call_once(once, pools_make);
}

// Carves a block of rounded size r from the current chunk, moving to the reserve chunk when
// the current one is used up; null when there is no chunk left. Pool lock held.
char *carve(Pool &pool, uint32_t r) {
    char *next = pool.current + r;
    if (!pool.reserve) {
        pool.reserve = chunk_alloc(pool);
        if (!pool.reserve && next > pool.low_water) {
            if (main_debugswitch) post("setting g_rux_memislow");
            g_rux_memislow = 1;
        }
    }
    if (!pool.current || next > pool.end) {
        if (!pool.reserve) return nullptr;
        if (main_debugswitch) post("ate new alloc %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pool.reserve)));
        pool.current = pool.reserve;
        pool.reserve = nullptr;
        pool.reserve = chunk_alloc(pool);
        pool.end = pool.current + pool.chunk_size;
        pool.low_water = pool.end - kLowWaterMargin;
        next = pool.current + r;
    }
    char *block = pool.current;
    pool.current = next;
    return block;
}

inline char *&link_of(char *block) { return *reinterpret_cast<char **>(block); }

// The shared free list heads are read without the lock by threads deciding whether to visit it,
// so every write (under the lock) and that read are atomic.
inline char *shared_head(const Pool &pool, uint32_t index) { return __atomic_load_n(&pool.free_lists[index], __ATOMIC_RELAXED); }
inline void set_shared_head(Pool &pool, uint32_t index, char *block) {
    __atomic_store_n(&pool.free_lists[index], block, __ATOMIC_RELAXED);
}

// ---- the per-thread cache
//
// Each thread keeps its own free lists for the smaller size classes and a slice of the current
// chunk to carve from, so that most blocks are taken and given back without the pool lock: a
// list that runs empty takes a few blocks from the shared free list in one visit to the pool,
// or, when there are none, the block is carved from the slice; a list that grows long goes
// back to the shared list whole, without a walk over its (cold) blocks. A block in a cache is free exactly as one on the shared
// list is (poisoned behind its header under the address sanitizer). When the thread ends, its
// cache goes back to the shared lists, and its counters to the pool's.

constexpr uint32_t kCachedLimit = 1024;  // rounded sizes up to this are cached
constexpr uint32_t kCachedClasses = kCachedLimit / 8 + 1;
constexpr uint32_t kCacheKeep = 4096;    // blocks of one class before the list goes back
constexpr uint32_t kSliceSize = 16384;   // a thread's share of the current chunk

struct ThreadCache {
    char *heads[kCachedClasses] = {};
    char *tails[kCachedClasses] = {};  // the last block of each list, so that it goes back whole
    uint32_t counts[kCachedClasses] = {};
    // Written by the owning thread only; read by getbytes_poolstats from any thread.
    std::atomic<long> given{0};
    std::atomic<long> taken_back{0};
    std::atomic<long> blocks{0};  // taken less given back through this cache
    char *slice = nullptr;  // the thread's slice of a chunk: next free byte and end
    char *slice_end = nullptr;
    ThreadCache *prev = nullptr;  // the live caches, under the pool lock
    ThreadCache *next = nullptr;
};

// Whole cache lists given back, kept as they are so that a thread whose list runs empty takes
// one back in a single step instead of walking a run of cold blocks one link at a time. Per
// cached class, under the pool lock; the count is read without it by threads deciding whether
// to visit the pool.
struct Batch {
    char *head;
    char *tail;
    uint32_t count;
};
constexpr uint32_t kBatchesKept = 32;
// Zero-initialised as they stand (no initialisers): a constructor run at load time would write
// every page of the tables before anything is given out. The counts lie apart from the batches:
// a thread reads the count of every class whose list runs empty, and counts kept beside their
// batches would spread those reads over a page for every five classes (each page's first touch
// costs start-up a fault), where batches exist only once a thread has given a list back.
struct BatchStack {
    Batch (&items)[kBatchesKept];
    uint32_t &n;
};
Batch g_batch_items[kCachedClasses][kBatchesKept];
uint32_t g_batch_count[kCachedClasses];
inline BatchStack batches_of(uint32_t index) { return BatchStack{g_batch_items[index], g_batch_count[index]}; }

inline bool has_batch(uint32_t index) { return __atomic_load_n(&g_batch_count[index], __ATOMIC_RELAXED) != 0; }

// Moves the class's batches into its shared free list without walking them, for takers that
// read that list only. Pool lock held.
void batches_to_shared(Pool &pool, uint32_t index) {
    BatchStack bs = batches_of(index);
    for (uint32_t i = 0; i < bs.n; ++i) {
        link_of(bs.items[i].tail) = shared_head(pool, index);
        set_shared_head(pool, index, bs.items[i].head);
    }
    __atomic_store_n(&bs.n, 0u, __ATOMIC_RELAXED);
}

ThreadCache *g_caches = nullptr;
// What the counters read at the last reset, so that a reset needs no other thread's help.
long g_given_base = 0;
long g_taken_base = 0;

inline void count(std::atomic<long> &counter, long bytes) {
    counter.store(counter.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

// Keeps a whole cache list, in its order, as a batch of its class without walking it: a new
// batch, or, once the class keeps as many as it may, the front of its newest one. (Linked onto
// the shared free list instead, the blocks of a large free would come back one cold link at a
// time.) Pool lock held.
void cache_giveback(ThreadCache &tc, uint32_t index) {
    char *first = tc.heads[index];
    if (!first) return;
    BatchStack bs = batches_of(index);
    if (bs.n < kBatchesKept) {
        bs.items[bs.n] = Batch{first, tc.tails[index], tc.counts[index]};
        __atomic_store_n(&bs.n, bs.n + 1, __ATOMIC_RELAXED);
    } else {
        Batch &top = bs.items[bs.n - 1];
        link_of(tc.tails[index]) = top.head;
        top.head = first;
        top.count += tc.counts[index];
    }
    tc.heads[index] = tc.tails[index] = nullptr;
    tc.counts[index] = 0;
}

void cache_retire(ThreadCache *tc) {
    CriticalGuard guard(pool_lock());
    for (uint32_t i = 0; i < kCachedClasses; ++i) cache_giveback(*tc, i);
    Pool &pool = g_pools[0];
    pool.given += tc->given.load(std::memory_order_relaxed);
    pool.taken_back += tc->taken_back.load(std::memory_order_relaxed);
    pool.blocks += tc->blocks.load(std::memory_order_relaxed);
    if (tc->prev) tc->prev->next = tc->next;
    else g_caches = tc->next;
    if (tc->next) tc->next->prev = tc->prev;
    delete tc;
}

// The thread's cache as a plain word in initial-exec storage, so that every allocation and
// release reads it without a call; the holder below, whose destructor gives the cache back when
// the thread ends, is reached only when the cache is made.
__thread ThreadCache *t_cache_word __attribute__((tls_model("initial-exec"))) = nullptr;

struct CacheHolder {
    ThreadCache *cache = nullptr;
    bool gone = false;  // the thread is ending: no cache any more
    ~CacheHolder() {
        gone = true;
        t_cache_word = nullptr;
        if (cache) cache_retire(cache);
        cache = nullptr;
    }
};

thread_local CacheHolder t_cache;

ThreadCache *cache_make() {
    auto *tc = new (std::nothrow) ThreadCache;
    if (!tc) return nullptr;
    CriticalGuard guard(pool_lock());
    tc->next = g_caches;
    if (g_caches) g_caches->prev = tc;
    g_caches = tc;
    return tc;
}

ThreadCache *thread_cache_make() {
    CacheHolder &h = t_cache;
    if (h.gone) return nullptr;
    if (!h.cache) h.cache = cache_make();
    t_cache_word = h.cache;
    return h.cache;
}

inline ThreadCache *thread_cache() {
    if (ThreadCache *tc = t_cache_word) return tc;
    return thread_cache_make();
}

// A block of rounded size r for a thread whose list of that size is empty: free blocks of the
// shared list first (a few at once, kept in the cache), else carved from the thread's own slice
// of the current chunk, so that blocks made one after the other lie side by side as they would
// carved one by one from the chunk. Null when the pool has nothing left.
char *cache_refill(ThreadCache &tc, uint32_t r) {
    Pool &pool = g_pools[0];
    const uint32_t index = r >> pool.shift;
    if (has_batch(index) || shared_head(pool, index) || r > static_cast<size_t>(tc.slice_end - tc.slice)) {
        const uint32_t batch = r <= 256 ? 64 : 16;
        CriticalGuard guard(pool_lock());
        BatchStack bs = batches_of(index);
        if (bs.n && !tc.heads[index]) {
            // A whole list given back earlier becomes the thread's list as it is.
            const Batch &b = bs.items[bs.n - 1];
            __atomic_store_n(&bs.n, bs.n - 1, __ATOMIC_RELAXED);
            tc.heads[index] = b.head;
            tc.tails[index] = b.tail;
            // A batch that grew past what a cache keeps counts as half of that, so that the
            // frees that follow do not hand it straight back: the count only decides when a
            // list goes back.
            tc.counts[index] = std::min(b.count, kCacheKeep / 2);
            return b.head;
        }
        uint32_t n = 0;
        for (char *block; n < batch && (block = shared_head(pool, index)); ++n) {
            set_shared_head(pool, index, link_of(block));
            if (!tc.heads[index]) tc.tails[index] = block;
            link_of(block) = tc.heads[index];
            tc.heads[index] = block;
        }
        tc.counts[index] += n;
        if (n) return tc.heads[index];
        if (r > static_cast<size_t>(tc.slice_end - tc.slice)) {
            // The rest of the old slice is not used again, as the rest of an old chunk.
            char *slice = carve(pool, kSliceSize);
            if (!slice) {
                tc.slice = tc.slice_end = nullptr;
                return nullptr;
            }
            tc.slice = slice;
            tc.slice_end = slice + kSliceSize;
        }
    }
    char *block = tc.slice;
    tc.slice += r;
    // Handed out at once: the caller links it in as if it came from the list.
    RUX_UNPOISON(block, sizeof(t_memblock_header));
    link_of(block) = nullptr;
    tc.heads[index] = tc.tails[index] = block;
    ++tc.counts[index];
    return block;
}

// ---- blocks

// A block of `total` bytes (header included) from the first pool.
char *pool_alloc(uint32_t total) {
    Pool &pool = g_pools[0];
    uint32_t r = round_up(total, pool.alignment);
    if (r <= kCachedLimit) {
        if (ThreadCache *tc = thread_cache()) {
            const uint32_t index = r >> pool.shift;
            char *block = tc->heads[index];
            if (!block && !(block = cache_refill(*tc, r))) return nullptr;
            // The next block of the list is fetched while the caller fills this one: a list
            // given back by a large free is cold, and each link is known only from the last.
            if (char *next = (tc->heads[index] = link_of(block))) __builtin_prefetch(next, 1);
            else tc->tails[index] = nullptr;
            if (tc->counts[index]) --tc->counts[index];  // a list taken whole may hold more than it counts
            count(tc->given, r);
            count(tc->blocks, 1);
            RUX_UNPOISON(block, r);
            return block;
        }
    }
    CriticalGuard guard(pool_lock());
    pool.given += r;
    ++pool.blocks;
    // Too big to pool: a heap block of its own, which pool_release hands back to the heap.
    if (r & pool.size_mask) return sysmem_heapalloc(r);
    const uint32_t index = r >> pool.shift;
    if (index < kCachedClasses && !shared_head(pool, index) && g_batch_count[index]) batches_to_shared(pool, index);
    if (char *block = shared_head(pool, index)) {
        RUX_UNPOISON(block, r);
        set_shared_head(pool, index, link_of(block));
        return block;
    }
    char *block = carve(pool, r);
    if (block) RUX_UNPOISON(block, r);
    return block;
}

void pool_release(uint32_t total, char *block) {
    Pool &pool = g_pools[0];
    uint32_t r = round_up(total, pool.alignment);
    if (r <= kCachedLimit) {
        if (ThreadCache *tc = thread_cache()) {
            const uint32_t index = r >> pool.shift;
            if (!tc->heads[index]) tc->tails[index] = block;
            link_of(block) = tc->heads[index];
            tc->heads[index] = block;
            count(tc->taken_back, r);
            count(tc->blocks, -1);
            RUX_POISON(block + sizeof(t_memblock_header), r - sizeof(t_memblock_header));
            if (++tc->counts[index] > kCacheKeep) {
                CriticalGuard guard(pool_lock());
                cache_giveback(*tc, index);
            }
            return;
        }
    }
    CriticalGuard guard(pool_lock());
    pool.taken_back += r;
    --pool.blocks;
    if (r & pool.size_mask) {
        sysmem_freeptr(block);
        return;
    }
    const uint32_t index = r >> pool.shift;
    link_of(block) = shared_head(pool, index);
    set_shared_head(pool, index, block);
    RUX_POISON(block + sizeof(t_memblock_header), r - sizeof(t_memblock_header));
}

}  // namespace

bool getbytes_poolsready() { return g_pools_ready.load(std::memory_order_acquire) != 0; }

PoolStats getbytes_poolstats(int which, bool reset) {
    PoolStats stats;
    if (which < 0 || which > 1 || !getbytes_poolsready()) return stats;
    CriticalGuard guard(pool_lock());
    Pool &pool = g_pools[which];
    stats.given = pool.given;
    stats.taken_back = pool.taken_back;
    stats.has_reserve = pool.reserve != nullptr;
    stats.blocks = pool.blocks;
    if (which == 0) {
        // The thread caches serve the first pool only.
        for (ThreadCache *tc = g_caches; tc; tc = tc->next) {
            stats.given += tc->given.load(std::memory_order_relaxed);
            stats.taken_back += tc->taken_back.load(std::memory_order_relaxed);
            stats.blocks += tc->blocks.load(std::memory_order_relaxed);
        }
        const long given = stats.given;
        const long taken = stats.taken_back;
        stats.given -= g_given_base;
        stats.taken_back -= g_taken_base;
        if (reset) {
            g_given_base = given;
            g_taken_base = taken;
        }
    } else if (reset) {
        pool.given = 0;
        pool.taken_back = 0;
    }
    return stats;
}

void freebytes_pool(uint32_t size, void *ptr) {
    if (!size || !ptr) return;
    t_memblock_header *hdr = memblock_header(ptr);
    if (hdr->guard != kMemGuardGood) {
        cpost("freebytes: trying to free bad ptr %lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)));
        return;
    }
    hdr->guard = 0;
    pool_release(size + sizeof(t_memblock_header), reinterpret_cast<char *>(hdr));
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API char *getbytes(t_getbytes_size size) {
    if (size < 0) {
        error("getbytes: trying to alloc negative number of bytes");
        return nullptr;
    }
    if (size == 0) return nullptr;
    if (size > static_cast<t_getbytes_size>(kSmallBlockLimit)) return sysmem_newptr(static_cast<t_ptr_size>(size));
    pools_ensure();
    char *block = pool_alloc(static_cast<uint32_t>(size) + sizeof(t_memblock_header));
    if (!block) return nullptr;
    auto *hdr = reinterpret_cast<t_memblock_header *>(block);
    hdr->size = static_cast<uint32_t>(size);
    hdr->kind = kMemKindSmall;
    hdr->guard = kMemGuardGood;
    hdr->reserved = 0;
    return block + sizeof(t_memblock_header);
}

RUX_API void freebytes(void *ptr, t_getbytes_size) {
    if (!ptr) return;
    uint32_t size = memblock_header(ptr)->size;
    if (!size) return;
    if (size <= kSmallBlockLimit)
        freebytes_pool(size, ptr);
    else
        sysmem_freeptr(ptr);
}

RUX_API void getbytes_init(void) { pools_ensure(); }

RUX_API void getbytes_refill(void) {
    if (sched_atinterruptlevel()) return;
    if (!getbytes_poolsready()) return;
    // Under the pool lock, so that a reserve installed by an allocation on another thread
    // is never overwritten.
    CriticalGuard guard(pool_lock());
    for (Pool &pool : g_pools)
        if (!pool.reserve) pool.reserve = chunk_alloc(pool);
}

}  // extern "C"
