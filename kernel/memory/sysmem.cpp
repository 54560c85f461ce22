// Guarded blocks and handles. Blocks up to kSmallBlockLimit come from the small-block pools
// (getbytes.cpp) once they are ready; everything else comes from the heap with a 'LARG'
// header.
#include "sysmem.h"

#include <cstdlib>
#include <cstring>

#include "rux_post.h"
#include "getbytes_pool.h"
#include "platform/plat_heapfollow.h"

namespace rux {

namespace {

char *heapalloc(size_t size, bool clear) {
    // The header holds the size in 32 bits, so this limit keeps both the stored size and the sum
    // with the header from wrapping.
    if (size > UINT32_MAX - sizeof(t_memblock_header)) return nullptr;
    // calloc hands out fresh pages of the system as they are (already zero) instead of writing
    // every byte: a large cleared block costs only the pages later touched.
    auto *raw = static_cast<char *>(clear ? std::calloc(1, size + sizeof(t_memblock_header))
                                          : std::malloc(size + sizeof(t_memblock_header)));
    if (!raw) return nullptr;
    // A document being read makes blocks here by the hundred thousand: the heap's new pages are
    // mapped as it grows rather than faulted in one by one as they are written.
    plat::heap_follow();
    auto *hdr = reinterpret_cast<t_memblock_header *>(raw);
    hdr->size = static_cast<uint32_t>(size);
    // The kind tells sysmem_freeptr where the block came from. A 100-byte block made before the
    // pools are ready is small by size, yet it must go back to the heap.
    hdr->kind = kMemKindLarge;
    hdr->guard = kMemGuardGood;
    hdr->reserved = 0;
    return raw + sizeof(t_memblock_header);
}

}  // namespace

char *sysmem_heapalloc(size_t size) { return heapalloc(size, false); }
char *sysmem_heapalloc_clear(size_t size) { return heapalloc(size, true); }

}  // namespace rux

using namespace rux;

namespace {

// Smallest room a handle is given, so the first few short appends need no new block.
constexpr uint32_t kHandleMinCapacity = 16;
constexpr int32_t kHandleLocked = 128;

// A handle is the address of its record, and callers reach the bytes through *handle, so the data
// pointer must stay the record's first field.
inline t_sysmem_handle *handle_record(t_handle h) { return reinterpret_cast<t_sysmem_handle *>(h); }

// The record comes from the same allocator as its data.
t_sysmem_handle *handle_record_new() {
    // Either kind of block can later go to sysmem_freeptr, which reads the header to find its
    // origin.
    void *mem = getbytes_poolsready() ? static_cast<void *>(getbytes(sizeof(t_sysmem_handle)))
                                      : static_cast<void *>(sysmem_heapalloc(sizeof(t_sysmem_handle)));
    return static_cast<t_sysmem_handle *>(mem);
}

// Makes room for `size` bytes, doubling the capacity. On failure the handle keeps its data,
// size and capacity.
t_rux_err handle_grow(t_sysmem_handle *h, uint64_t size) {
    if (size > UINT32_MAX - sizeof(t_memblock_header)) return RUX_ERR_GENERIC;
    // A smaller size only changes h->size and keeps the block. A handle without data gets a block
    // even for size 0.
    if (size > h->capacity || !h->data) {
        // From capacity 16, a request for 40 bytes goes through 32 to 64. The 64-bit type lets the
        // doubling pass 4 GB without wrapping.
        uint64_t cap = h->capacity < kHandleMinCapacity ? kHandleMinCapacity : h->capacity;
        while (cap < size) cap *= 2;
        // When doubling overshoots what a block can hold, the exact size is used: 3 GB doubles up
        // to 4 GB, which is too big, so the capacity becomes 3 GB.
        if (cap > UINT32_MAX - sizeof(t_memblock_header)) cap = size;
        // The data moves to a new block, so a pointer read from *handle before this call is stale
        // afterwards.
        char *p = sysmem_resizeptr(h->data, static_cast<t_ptr_size>(cap));
        if (!p) return RUX_ERR_GENERIC;
        h->data = p;
        h->capacity = static_cast<uint32_t>(cap);
    }
    h->size = static_cast<uint32_t>(size);
    return RUX_ERR_NONE;
}

}  // namespace

extern "C" {

RUX_API t_ptr sysmem_newptr(t_ptr_size size) {
    if (size == 0) return nullptr;
    // Until the pools are ready small blocks come from the heap as well.
    if (size <= kSmallBlockLimit && getbytes_poolsready()) return getbytes(static_cast<t_getbytes_size>(size));
    return sysmem_heapalloc(size);
}

RUX_API t_ptr sysmem_newptrclear(t_ptr_size size) {
    if (size > kSmallBlockLimit || !getbytes_poolsready()) return size ? sysmem_heapalloc_clear(size) : nullptr;
    t_ptr p = sysmem_newptr(size);
    // The header's size is the size asked for, so exactly the caller's bytes are cleared.
    if (p) std::memset(p, 0, memblock_header(p)->size);
    return p;
}

// Gives the size requested when the block was made, not the rounded size it occupies. The pointer
// must come from this allocator, as the header in front of it is read.
RUX_API t_ptr_size sysmem_ptrsize(void *ptr) { return ptr ? memblock_header(ptr)->size : 0; }

RUX_API void sysmem_freeptr(void *ptr) {
    if (!ptr) return;
    t_memblock_header *hdr = memblock_header(ptr);
    // Size alone cannot decide: small heap blocks exist too, so the kind must also say that a pool
    // made the block.
    if (hdr->size <= kSmallBlockLimit && hdr->kind == kMemKindSmall) {
        freebytes_pool(hdr->size, ptr);
    } else if (hdr->guard == kMemGuardGood) {
        hdr->guard = 0;
        // The heap knows the block by its header's address, not by the pointer the caller held.
        std::free(hdr);
    } else {
        cpost("sysmem_freeptr: trying to free bad ptr %lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)));
    }
}

// Always makes a new block, even when shrinking, so both blocks exist for a moment and the address
// changes on success.
RUX_API t_ptr sysmem_resizeptr(void *ptr, t_ptr_size size) {
    if (!ptr) return sysmem_newptr(size);
    // Null here means the block was freed, while null from a failed allocation means the old block
    // is still the caller's.
    if (size == 0) {
        sysmem_freeptr(ptr);
        return nullptr;
    }
    t_ptr fresh = sysmem_newptr(size);
    // A failed allocation leaves the caller's block alone.
    if (!fresh) return nullptr;
    t_ptr_size old = sysmem_ptrsize(ptr);
    // Copies the smaller of the two sizes: going from 100 to 40 bytes copies 40, and after growth
    // the bytes past the old size are not set.
    std::memcpy(fresh, ptr, old < size ? old : size);
    sysmem_freeptr(ptr);
    return fresh;
}

RUX_API t_ptr sysmem_resizeptrclear(void *ptr, t_ptr_size size) {
    // The old size is read first because resizing frees the old block. Growing from 10 to 16 bytes
    // then clears bytes 10 to 15.
    t_ptr_size old = ptr ? sysmem_ptrsize(ptr) : 0;
    t_ptr p = sysmem_resizeptr(ptr, size);
    if (p && size > old) std::memset(p + old, 0, size - old);
    return p;
}

RUX_API void sysmem_copyptr(const void *src, void *dst, t_ptr_size bytes) {
    // memmove allows the two ranges to overlap.
    if (src && dst && bytes) std::memmove(dst, src, bytes);
}

RUX_API t_handle sysmem_newhandle(t_ptr_size size) {
    if (size > UINT32_MAX - sizeof(t_memblock_header)) return nullptr;
    t_sysmem_handle *h = handle_record_new();
    if (!h) return nullptr;
    // Size 0 still gets 16 bytes of room, while 100 gets exactly 100, so the first append to that
    // handle reallocates.
    uint32_t cap = size < kHandleMinCapacity ? kHandleMinCapacity : static_cast<uint32_t>(size);
    h->data = sysmem_newptr(cap);
    // If the data cannot be allocated the handle is still returned, empty and with *handle null,
    // so callers must check both.
    h->size = h->data ? static_cast<uint32_t>(size) : 0;
    h->capacity = h->data ? cap : 0;
    h->lockflag = 0;
    return reinterpret_cast<t_handle>(h);
}

RUX_API t_handle sysmem_newhandleclear(t_ptr_size size) {
    t_handle h = sysmem_newhandle(size);
    // Clears the requested bytes only; spare capacity keeps whatever it held.
    if (h && *h) std::memset(*h, 0, size);
    return h;
}

RUX_API t_rux_err sysmem_resizehandle(t_handle handle, t_ptr_size size) {
    if (!handle) return RUX_ERR_GENERIC;
    return handle_grow(handle_record(handle), size);
}

RUX_API t_ptr_size sysmem_handlesize(t_handle handle) { return handle ? handle_record(handle)->size : 0; }

RUX_API void sysmem_freehandle(t_handle handle) {
    if (!handle) return;
    t_sysmem_handle *h = handle_record(handle);
    // The data goes first, because its address is lost once the record is freed.
    sysmem_freeptr(h->data);
    h->data = nullptr;
    h->size = 0;
    h->capacity = 0;
    sysmem_freeptr(h);
}

RUX_API long sysmem_lockhandle(t_handle handle, long lock) {
    if (!handle) return 0;
    t_sysmem_handle *h = handle_record(handle);
    // The old value is returned so that a caller can pass it back later to restore the earlier
    // state.
    long previous = h->lockflag;
    h->lockflag = lock ? kHandleLocked : 0;
    return previous;
}

RUX_API t_rux_err sysmem_ptrandhand(void *src, t_handle handle, t_ptr_size bytes) {
    if (!src || !handle || !bytes) return RUX_ERR_GENERIC;
    t_sysmem_handle *h = handle_record(handle);
    // Read before handle_grow, which overwrites the size; the new bytes start at this offset.
    uint32_t old = h->size;
    h->lockflag = kHandleLocked;
    // The sum is made in 64 bits, so a total too big for a block is refused instead of wrapping to
    // a small one.
    t_rux_err err = handle_grow(h, static_cast<uint64_t>(old) + bytes);
    if (!err) std::memcpy(h->data + old, src, bytes);
    h->lockflag = 0;
    return err;
}

RUX_API t_rux_err sysmem_ptrbeforehand(void *src, t_handle handle, t_ptr_size bytes) {
    if (!src || !handle || !bytes) return RUX_ERR_GENERIC;
    t_sysmem_handle *h = handle_record(handle);
    uint32_t old = h->size;
    h->lockflag = kHandleLocked;
    t_rux_err err = handle_grow(h, static_cast<uint64_t>(old) + bytes);
    if (!err) {
        // The old bytes must move before the new ones are written. With 5 old and 3 new bytes, 0
        // to 4 move to 3 to 7, an overlap that needs memmove.
        std::memmove(h->data + bytes, h->data, old);
        std::memcpy(h->data, src, bytes);
    }
    h->lockflag = 0;
    return err;
}

RUX_API t_rux_err sysmem_nullterminatehandle(t_handle handle) {
    if (!handle) return RUX_ERR_GENERIC;
    t_sysmem_handle *h = handle_record(handle);
    // Data already ending in a zero byte is left as it is, so repeated calls do not lengthen it.
    // An empty handle grows to one zero byte.
    if (h->size && h->data && h->data[h->size - 1] == 0) return RUX_ERR_NONE;
    uint32_t old = h->size;
    t_rux_err err = handle_grow(h, static_cast<uint64_t>(old) + 1);
    if (!err) h->data[old] = 0;
    return err;
}

RUX_API t_rux_err sysmem_handlecatstring(t_handle handle, const char *text) {
    if (!handle || !text) return RUX_ERR_GENERIC;
    t_sysmem_handle *h = handle_record(handle);
    uint32_t at = h->size;
    if (at && h->data && h->data[at - 1] == 0) --at;  // write over the old terminator
    size_t len = std::strlen(text);
    // Appending "cd" to "ab" with its terminator starts at 2, not 3, and gives size 5: four
    // letters and one new terminator.
    t_rux_err err = handle_grow(h, static_cast<uint64_t>(at) + len + 1);
    if (!err) std::memcpy(h->data + at, text, len + 1);
    return err;
}

}  // extern "C"
