// The small-block allocator: size-class free lists over large chunks that are never given
// back. The next chunk is allocated ahead (in the idle tick when possible) so that an
// allocation on the scheduler thread rarely reaches the heap.
#include <atomic>
#include <cstring>
#include <mutex>

#include "rux_critical.h"
#include "rux_post.h"
#include "app/main.h"
#include "kernel/critical.h"
#include "kernel/getbytes_pool.h"
#include "kernel/sysmem.h"
#include "system/sched_level.h"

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
    uint32_t shift = 0;
};

constexpr uint32_t kLowWaterMargin = 1024;

Pool g_pools[2];
std::atomic<int> g_pools_ready{0};
t_critical g_pool_lock = nullptr;

t_critical pool_lock() { return critical_slot(&g_pool_lock); }

inline uint32_t round_up(uint32_t n, uint32_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

// A chunk with its start rounded to the pool's alignment; its bytes stay poisoned until
// they are carved.
char *chunk_alloc(const Pool &pool) {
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

// A block of `total` bytes (header included) from the first pool.
char *pool_alloc(uint32_t total) {
    Pool &pool = g_pools[0];
    uint32_t r = round_up(total, pool.alignment);
    CriticalGuard guard(pool_lock());
    pool.given += r;
    // Too big to pool: a heap block of its own, which pool_release hands back to the heap.
    if (r & pool.size_mask) return sysmem_heapalloc(r);
    char *&head = pool.free_lists[r >> pool.shift];
    if (head) {
        char *block = head;
        RUX_UNPOISON(block, r);
        head = *reinterpret_cast<char **>(block);
        return block;
    }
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
    RUX_UNPOISON(block, r);
    return block;
}

void pool_release(uint32_t total, char *block) {
    Pool &pool = g_pools[0];
    uint32_t r = round_up(total, pool.alignment);
    CriticalGuard guard(pool_lock());
    pool.taken_back += r;
    if (r & pool.size_mask) {
        sysmem_freeptr(block);
        return;
    }
    char *&head = pool.free_lists[r >> pool.shift];
    *reinterpret_cast<char **>(block) = head;
    head = block;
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
    if (reset) {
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
