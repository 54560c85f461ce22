// The registry of live objects. Code that must decide whether a pointer it kept may still be
// used (freeing, purging clocks and queued calls, deferred calls) asks here instead of reading
// memory that may already be back in the allocator.
//
// The registry is a bitmap over the address space, one bit per 8-byte word, kept in a two-level
// radix table of 16 MB windows: an object is live while the bit of its first word is set. Setting,
// clearing and testing a bit are single atomic operations, so no lock is taken, and objects made
// together share cache lines of the bitmap. A window's bitmap is made the first time an object
// lies in it and stays for the run (1/64 of the heap it covers, zero pages until touched).
// Addresses beyond the radix table's reach go to a small locked set.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "object_internal.h"

namespace rux {

namespace {

constexpr unsigned kWordShift = 3;     // one bit per 8-byte word
constexpr unsigned kWindowShift = 24;  // 16 MB per bitmap
// A middle node is one page: it is zero-filled when made, so a larger one would cost a page
// fault per page it spans at start-up although a program uses a few of its slots. The top
// table lies in zeroed static memory, whose untouched pages cost nothing.
constexpr unsigned kMiddleBits = 9;    // windows per middle node
constexpr unsigned kTopBits = 15;      // middle nodes: 2^48 bytes in all
constexpr unsigned kAddressBits = kWindowShift + kMiddleBits + kTopBits;
constexpr size_t kWindowWords = (size_t{1} << (kWindowShift - kWordShift)) / 64;

using Bitmap = std::atomic<uint64_t>;  // kWindowWords of them
using Middle = std::atomic<Bitmap *>;  // 2^kMiddleBits of them

std::atomic<Middle *> g_top[size_t{1} << kTopBits];

// Makes a zeroed block and publishes it in the slot, unless another thread was first.
template <typename T>
T *publish(std::atomic<T *> &slot, size_t count) {
    T *mine = static_cast<T *>(std::calloc(count, sizeof(T)));
    if (!mine) return nullptr;
    T *expected = nullptr;
    if (slot.compare_exchange_strong(expected, mine, std::memory_order_acq_rel, std::memory_order_acquire))
        return mine;
    std::free(mine);
    return expected;
}

struct Bit {
    Bitmap *word;
    uint64_t mask;
};

// The bit of an address, or a null word when the address has none (not 8-aligned, beyond the
// table, or in a window never made and `make` false).
Bit bit_of(uintptr_t p, bool make) {
    if (p & ((uintptr_t{1} << kWordShift) - 1) || p >> kAddressBits) return {nullptr, 0};
    std::atomic<Middle *> &top = g_top[p >> (kWindowShift + kMiddleBits)];
    Middle *middle = top.load(std::memory_order_acquire);
    if (!middle && (!make || !(middle = publish(top, size_t{1} << kMiddleBits)))) return {nullptr, 0};
    Middle &window = middle[(p >> kWindowShift) & ((size_t{1} << kMiddleBits) - 1)];
    Bitmap *bitmap = window.load(std::memory_order_acquire);
    if (!bitmap && (!make || !(bitmap = publish(window, kWindowWords)))) return {nullptr, 0};
    size_t index = (p & ((uintptr_t{1} << kWindowShift) - 1)) >> kWordShift;
    return {bitmap + index / 64, uint64_t{1} << (index % 64)};
}

// Addresses the bitmap cannot hold (and windows whose bitmap could not be made).
struct Overflow {
    std::mutex mutex;
    std::unordered_set<uintptr_t> objects;
    std::atomic<bool> used{false};
};

Overflow &overflow() {
    static auto *o = new Overflow;  // outlives every static destructor
    return *o;
}

}  // namespace

long objects_live_count() {
    // Counted when asked (benchmarks), so that making and freeing objects pays nothing for it.
    long n = 0;
    for (auto &top : g_top) {
        Middle *middle = top.load(std::memory_order_acquire);
        if (!middle) continue;
        for (size_t w = 0; w < (size_t{1} << kMiddleBits); ++w) {
            Bitmap *bitmap = middle[w].load(std::memory_order_acquire);
            if (!bitmap) continue;
            for (size_t i = 0; i < kWindowWords; ++i) n += __builtin_popcountll(bitmap[i].load(std::memory_order_relaxed));
        }
    }
    Overflow &o = overflow();
    std::lock_guard<std::mutex> lock(o.mutex);
    return n + static_cast<long>(o.objects.size());
}

void objects_live_insert(const void *x) {
    auto p = reinterpret_cast<uintptr_t>(x);
    Bit b = bit_of(p, true);
    if (b.word) {
        b.word->fetch_or(b.mask, std::memory_order_acq_rel);
        return;
    }
    Overflow &o = overflow();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.objects.insert(p);
    o.used.store(true, std::memory_order_release);
}

void objects_live_erase(const void *x) {
    auto p = reinterpret_cast<uintptr_t>(x);
    Bit b = bit_of(p, false);
    if (b.word) b.word->fetch_and(~b.mask, std::memory_order_acq_rel);
    Overflow &o = overflow();
    if (!o.used.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(o.mutex);
    o.objects.erase(p);
}

bool object_isalive(const void *x) {
    if (!x) return false;
    auto p = reinterpret_cast<uintptr_t>(x);
    Bit b = bit_of(p, false);
    if (b.word && (b.word->load(std::memory_order_acquire) & b.mask)) return true;
    Overflow &o = overflow();
    if (!o.used.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(o.mutex);
    return o.objects.count(p) != 0;
}

}  // namespace rux
