// Library memory over the runtime's blocks and handles, with the bookkeeping of the memory-debug
// mode: a table of every live block by address (size and pool), checked at each free.
#include "pxm_memory.h"

#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "matrix/core/pxm_settings.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_post.h"

namespace pxm {

namespace {

struct BlockRecord {
    void *block;
    int32_t size;
    int32_t pool;
};

// Read afresh at each call: 0 skips the bookkeeping, and a level above 1 also reports repeated
// registrations. Blocks made while it was 0 are unknown to the table and are reported if freed
// after it is raised.
int32_t debug_level() { return settings().memdebug.load(std::memory_order_relaxed); }

// Made on first use; the static initialiser runs once even when threads arrive together.
t_hashtab *block_table() {
    static t_hashtab *const table = hashtab_new(997);
    return table;
}

// The block's address itself is the key, and no symbol lies behind the pointer.
t_symbol *key_of(void *block) { return reinterpret_cast<t_symbol *>(block); }

BlockRecord *record_of(void *block) {
    t_object *found = nullptr;
    if (hashtab_lookup(block_table(), key_of(block), &found) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<BlockRecord *>(found);
}

// Removing the key drops only the table's entry, so the record is freed separately. The caller's
// record pointer is dead afterwards.
void forget(void *block, BlockRecord *r) {
    hashtab_chuckkey(block_table(), key_of(block));
    sysmem_freeptr(r);
}

void report(const char *who, void *block, long size, long pool, const char *what) {
    post("%s ptr=%" PRIxPTR " size=%ld pool=%ld (%s)", who, reinterpret_cast<uintptr_t>(block), size, pool, what);
}

t_ptr_size byte_count(long size) { return size > 0 ? static_cast<t_ptr_size>(size) : 0; }

// Available memory as the kernel reports it, else the free pages.
long available_bytes() {
    if (FILE *f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        // Stays -1 when no MemAvailable line is found, which keeps a reported 0 distinct from no
        // report.
        long long kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
        std::fclose(f);
        // The limit is tested before multiplying. INT32_MAX / 1024 is 2097151, so 1000 kB gives
        // 1024000 bytes while 2097152 kB or more gives INT32_MAX.
        if (kb >= 0) return kb > INT32_MAX / 1024 ? INT32_MAX : static_cast<long>(kb * 1024);
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    // The same cap for pages: at 4096 bytes a page, more than 524287 pages gives INT32_MAX.
    return pages > INT32_MAX / page ? INT32_MAX : pages * page;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API void pxm_memory_register(long size, void *block, long pool) {
    t_hashtab *table = block_table();
    if (!block) {
        report("pxm_memory_register", block, size, pool, "NULL");
        return;
    }
    // A record at this address means its earlier free was never seen here. The old record gives
    // way to the new one at any level, but only a level above 1 posts about it.
    if (BlockRecord *old = record_of(block)) {
        if (debug_level() > 1) {
            report("pxm_memory_register", block, size, pool, "REDUNDANT MEMORY");
            post("could be memory leak of harmless mismatch of pxm_getbytes(), with rux freebytes()");
        }
        forget(block, old);
    }
    auto *r = reinterpret_cast<BlockRecord *>(sysmem_newptr(sizeof(BlockRecord)));
    // When there is no table or no memory for the record, the block is simply left untracked.
    if (!r || !table) {
        sysmem_freeptr(r);
        return;
    }
    *r = {block, static_cast<int32_t>(size), static_cast<int32_t>(pool)};
    hashtab_storeflags(table, key_of(block), reinterpret_cast<t_object *>(r), ITEM_FLAG_DATA);
}

PXM_API void pxm_memory_unregister(long size, void *block, long pool) {
    if (!block_table()) return;
    if (!block) {
        report("pxm_memory_unregister", block, size, pool, "NULL");
        return;
    }
    BlockRecord *r = record_of(block);
    if (!r) {
        report("pxm_memory_unregister", block, size, pool, "NO REGISTERED ENTRY");
        return;
    }
    // Copied because forget frees the record, and the comparisons below still need its values. The
    // entry goes even when they find a mismatch.
    const BlockRecord kept = *r;
    forget(block, r);
    if (kept.pool != pool) report("pxm_memory_unregister", block, size, pool, "MISMATCHED POOL");
    // Only pool 0 has its size compared, because pxm_disposeptr has no size and passes 0. A block
    // from pxm_getbytes(64) given back with size 32 is reported.
    if (pool == 0 && kept.size != size) report("pxm_memory_unregister", block, size, pool, "MISMATCHED SIZE");
}

PXM_API void *pxm_getbytes(long size) {
    void *block = sysmem_newptr(byte_count(size));
    if (debug_level() != 0) pxm_memory_register(size, block, 0);
    return block;
}

PXM_API void pxm_freebytes(void *block, long size) {
    // The entry must go before the block does: once freed, the address could be handed to another
    // thread and registered anew.
    if (debug_level() != 0) pxm_memory_unregister(size, block, 0);
    sysmem_freeptr(block);
}

// Same block source as pxm_getbytes, but recorded in pool 1, whose blocks are given back through
// pxm_disposeptr without a size.
PXM_API void *pxm_newptr(long size) {
    void *block = sysmem_newptr(byte_count(size));
    if (debug_level() != 0) pxm_memory_register(size, block, 1);
    return block;
}

PXM_API void pxm_disposeptr(void *block) {
    if (debug_level() != 0) pxm_memory_unregister(0, block, 1);
    sysmem_freeptr(block);
}

// Handles are not entered in the block table, so the debug mode does not follow them.
PXM_API t_handle pxm_handle_new(long size) { return sysmem_newhandle(byte_count(size)); }

PXM_API void pxm_handle_free(t_handle h) { sysmem_freehandle(h); }

PXM_API long pxm_handle_size_get(t_handle h) { return static_cast<long>(sysmem_handlesize(h)); }

PXM_API t_rux_err pxm_handle_size_set(t_handle h, long size) { return sysmem_resizehandle(h, byte_count(size)); }

PXM_API long pxm_handle_lock(t_handle h, long lock) { return sysmem_lockhandle(h, lock); }

// Overlapping ranges are allowed, as memmove handles them; a null pointer or a count of 0 or less
// copies nothing.
PXM_API void pxm_copy_bytes(void *dst, const void *src, long count) {
    if (dst && src && count > 0) std::memmove(dst, src, static_cast<size_t>(count));
}

PXM_API long pxm_freemem(void) { return available_bytes(); }

}  // extern "C"
