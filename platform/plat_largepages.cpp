// Regions of 2 MiB, aligned to their size and marked for large pages, carved into pieces in
// order under a lock. A piece that does not fit the rest of a region starts a new one; the rest
// is left unused, as an allocator leaves the end of a chunk.
#include "platform/plat_largepages.h"

#include <sys/mman.h>

#include <cstdint>
#include <atomic>
#include <mutex>

namespace plat {

namespace {

constexpr size_t kRegion = size_t{2} << 20;

std::mutex g_lock;
char *g_next = nullptr;
char *g_end = nullptr;
size_t g_regions = 0;
// The end of what has been carved, for readers that take no lock.
std::atomic<char *> g_carved{nullptr};

// The first regions stay in ordinary pages: a small program touches only part of them, and a
// large page is zeroed whole at its first touch (milliseconds each on a virtual machine), which
// made start-up pay for memory it never used. Programs that grow past them get large pages.
constexpr size_t kOrdinaryRegions = 4;

// A fresh region aligned to its size: twice the size is reserved and the ends trimmed.
char *region_new() {
    void *raw = ::mmap(nullptr, 2 * kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kRegion - 1) & ~(kRegion - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + kRegion;
    const uintptr_t end = start + 2 * kRegion;
    if (end > tail) ::munmap(reinterpret_cast<void *>(tail), end - tail);
    // Only advice: where large pages are off, the region is ordinary memory.
    if (++g_regions > kOrdinaryRegions) ::madvise(reinterpret_cast<void *>(aligned), kRegion, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
}

}  // namespace

void *largepage_piece(size_t size, size_t alignment) {
    if (size == 0 || size > kRegion || alignment == 0 || alignment > 4096 || (alignment & (alignment - 1))) return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    auto fits = [&](char *at) {
        const uintptr_t a = (reinterpret_cast<uintptr_t>(at) + alignment - 1) & ~(uintptr_t{alignment} - 1);
        return at && a + size <= reinterpret_cast<uintptr_t>(g_end) ? reinterpret_cast<char *>(a) : nullptr;
    };
    char *piece = fits(g_next);
    if (!piece) {
        char *region = region_new();
        if (!region) return nullptr;
        g_next = region;
        g_end = region + kRegion;
        piece = fits(g_next);
    }
    g_next = piece + size;
    g_carved.store(g_next, std::memory_order_release);
    return piece;
}

char *largepage_carved() { return g_carved.load(std::memory_order_acquire); }

size_t largepage_region_size() { return kRegion; }

void populate_now(void *block, size_t size) {
#if defined(MADV_POPULATE_WRITE)
    const uintptr_t page = 4096;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    // Older systems refuse the advice; the pages then come on first touch as before.
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace plat
