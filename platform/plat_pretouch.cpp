#include "platform/plat_pretouch.h"

#include <link.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/plat_heapfollow.h"
#include "platform/plat_largepages.h"

namespace plat {

namespace {

constexpr uintptr_t kPage = 4096;
// Code is mapped this much per call, so that a stop request waits for little.
constexpr uintptr_t kCodeStep = uintptr_t{256} << 10;
// Pieces are touched this many pages per turn before the heap gets its turn.
constexpr size_t kPiecePages = 16;

uintptr_t page_down(uintptr_t a) { return a & ~(kPage - 1); }
uintptr_t page_up(uintptr_t a) { return (a + kPage - 1) & ~(kPage - 1); }

struct Range {
    uintptr_t from;
    uintptr_t to;
};

// The loaded segments of the library (or program) that holds this code: its read-only ones
// (code and constants), and the part of its writable one that stays writable after relocation,
// split into what comes from the file and what starts zero-filled.
struct OwnSegments {
    std::vector<Range> readonly;
    Range data{0, 0};
    Range zeroed{0, 0};
};

OwnSegments own_segments() {
    struct Query {
        uintptr_t self;
        OwnSegments found;
    } query{reinterpret_cast<uintptr_t>(&own_segments), {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) -> int {
            auto *q = static_cast<Query *>(data);
            OwnSegments segments;
            uintptr_t relro_end = 0;
            bool mine = false;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                const uintptr_t at = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_GNU_RELRO) relro_end = at + ph.p_memsz;
                if (ph.p_type != PT_LOAD) continue;
                if (q->self >= at && q->self < at + ph.p_memsz) mine = true;
                if (!(ph.p_flags & PF_W)) {
                    segments.readonly.push_back({page_down(at), page_up(at + ph.p_memsz)});
                } else {
                    segments.data = {at, at + ph.p_filesz};
                    segments.zeroed = {at + ph.p_filesz, at + ph.p_memsz};
                }
            }
            if (!mine) return 0;
            // The pages made read-only after relocation cannot be written; the page the
            // protected part ends in is left out with them.
            segments.data.from = std::max(segments.data.from, page_up(relro_end));
            q->found = std::move(segments);
            return 1;
        },
        &query);
    return query.found;
}

// Faults a page in for writing without changing a byte of it: the main thread may be writing
// to the same page at the same moment, and an atomic add of zero leaves its value whole.
__attribute__((no_sanitize("address", "undefined"))) void touch(uintptr_t page) {
    __atomic_fetch_add(reinterpret_cast<unsigned char *>(page), static_cast<unsigned char>(0), __ATOMIC_RELAXED);
}

std::atomic<size_t> g_piece_pages{0};
std::atomic<size_t> g_heap_calls{0};
std::atomic<size_t> g_code_calls{0};

class Helper {
public:
    void run(const std::atomic<bool> &stop) {
        const std::vector<Range> code = own_segments().readonly;
        size_t segment = 0;
        uintptr_t mapped = code.empty() ? 0 : code[0].from;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!stop.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline) {
            // The allocator's pieces first: the main thread is about to write to them.
            if (follow_pieces()) continue;
            if (follow_heap()) continue;
            if (segment < code.size()) {
                const uintptr_t to = std::min(mapped + kCodeStep, code[segment].to);
#if defined(MADV_POPULATE_READ)
                madvise(reinterpret_cast<void *>(mapped), to - mapped, MADV_POPULATE_READ);
                g_code_calls.fetch_add(1, std::memory_order_relaxed);
#endif
                mapped = to;
                if (mapped >= code[segment].to && ++segment < code.size()) mapped = code[segment].from;
                continue;
            }
            timespec pause{0, 50000};
            nanosleep(&pause, nullptr);
        }
    }

private:
    // Touches the next pages of the pieces carved so far in the newest region (pieces are
    // carved in address order, and regions are never given back); false when none is left.
    bool follow_pieces() {
        const uintptr_t carved = reinterpret_cast<uintptr_t>(largepage_carved());
        if (!carved) return false;
        const uintptr_t region = (carved - 1) & ~(uintptr_t{largepage_region_size()} - 1);
        if (touched_ < region || touched_ >= region + largepage_region_size()) touched_ = region;
        const uintptr_t end = page_up(carved);
        if (touched_ >= end) return false;
        size_t n = 0;
        for (; n < kPiecePages && touched_ < end; ++n, touched_ += kPage) touch(touched_);
        g_piece_pages.fetch_add(n, std::memory_order_relaxed);
        return true;
    }

    // Maps the C library's heap as it grows; false when it has not grown since the last turn.
    bool follow_heap() {
        if (!heap_follow()) return false;
        g_heap_calls.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    uintptr_t touched_ = 0;
};

std::mutex g_lock;
std::atomic<bool> g_stop{false};
// Never destroyed: a program that ends before it stops the helper must not end on a thread
// object still joinable (the helper ends by itself).
std::thread *g_thread = nullptr;
bool g_started = false;

// Start-up writes its static objects and tables all over the library's data and zeroed data
// (the zeroed part alone is some 120 pages), and each first write to one of its pages would
// cost a fault; mapped in one call they cost a third of that or less. This runs before the
// library's other static initialisers. Segments larger than a program of ours has (sanitizer
// builds carry tens of megabytes of data) are left to fault in as they are used.
constexpr uintptr_t kMapAtStartAtMost = uintptr_t{4} << 20;

__attribute__((constructor(101))) void map_own_data() {
    const OwnSegments own = own_segments();
    for (const Range &r : {own.data, own.zeroed}) {
        const uintptr_t from = page_up(r.from);
        const uintptr_t to = page_up(r.to);
        if (to > from && to - from <= kMapAtStartAtMost) populate_now(reinterpret_cast<void *>(from), to - from);
    }
}

}  // namespace

void pretouch_start() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_started) return;
    g_started = true;
    g_stop.store(false, std::memory_order_relaxed);
    try {
        g_thread = new std::thread([] { Helper().run(g_stop); });
    } catch (const std::exception &) {
        g_thread = nullptr;  // no thread: start-up only runs a little slower
    }
}

void pretouch_stop() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_thread) return;
    g_stop.store(true, std::memory_order_release);
    g_thread->join();
    delete g_thread;
    g_thread = nullptr;
}

PretouchCounts pretouch_counts() {
    return {g_piece_pages.load(std::memory_order_relaxed), g_heap_calls.load(std::memory_order_relaxed),
            g_code_calls.load(std::memory_order_relaxed)};
}

}  // namespace plat
