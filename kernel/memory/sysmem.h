// Internals of the allocator that other kernel modules and tests use.
#pragma once

#include <cstdint>

#include "rux_sysmem.h"

namespace rux {

// The 16-byte header in front of every block.
struct t_memblock_header {
    uint32_t size;      // bytes asked for, the header not counted
    uint32_t kind;      // kMemKindLarge or kMemKindSmall
    uint32_t guard;     // kMemGuardGood while live, 0 once freed
    uint32_t reserved;  // 0
};
static_assert(sizeof(t_memblock_header) == 16, "the block header is 16 bytes");

constexpr uint32_t kMemKindLarge = 0x4C415247;  // 'LARG': from the heap
constexpr uint32_t kMemKindSmall = 0x534D414C;  // 'SMAL': from a small-block pool
constexpr uint32_t kMemGuardGood = 0x474F4F44;  // 'GOOD'
// Requests up to this size are served by the pools.
constexpr uint32_t kSmallBlockLimit = 32751;

inline t_memblock_header *memblock_header(const void *ptr) {
    return reinterpret_cast<t_memblock_header *>(const_cast<char *>(static_cast<const char *>(ptr)) - 16);
}

// The record behind a handle; a t_handle points at its first word.
struct t_sysmem_handle {
    char *data;
    uint32_t size;      // bytes in use
    uint32_t capacity;  // size of the data block
    int32_t lockflag;   // 128 while locked
};

// A guarded block taken straight from the heap, whatever the state of the pools.
char *sysmem_heapalloc(size_t size);
// The same, zero-filled; fresh pages of the system are not written.
char *sysmem_heapalloc_clear(size_t size);

// Counters of a pool (0 the first, 1 the second) for the memory-statistics messages;
// `reset` zeroes them after reading.
struct PoolStats {
    long given = 0;
    long taken_back = 0;
    long blocks = 0;  // blocks out now (not reset)
    bool has_reserve = false;
};
PoolStats getbytes_poolstats(int pool, bool reset);
bool getbytes_poolsready();

}  // namespace rux

extern "C" {
// Set to 1 when a pool could not get its next chunk; other parts read and clear it.
extern short g_rux_memislow;
}
