// The registry of live objects. Code that must decide whether a pointer it kept may still be
// used (freeing, purging clocks and queued calls, deferred calls) asks here instead of reading
// memory that may already be back in the allocator.
//
// Each shard is an open-addressing set of pointers under its own lock: no allocation per
// object, short critical sections.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kernel/object_internal.h"

namespace rux {

namespace {

const void *const kTombstone = reinterpret_cast<const void *>(uintptr_t{1});

class PointerSet {
public:
    void insert(const void *p) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        size_t i = probe_start(p);
        size_t tomb = SIZE_MAX;
        for (;; i = (i + 1) & mask()) {
            const void *s = slots_[i];
            if (s == p) return;
            if (s == kTombstone && tomb == SIZE_MAX) tomb = i;
            if (!s) break;
        }
        if (tomb != SIZE_MAX) {
            slots_[tomb] = p;
        } else {
            slots_[i] = p;
            ++used_;
        }
        ++count_;
    }

    void erase(const void *p) {
        if (slots_.empty()) return;
        for (size_t i = probe_start(p);; i = (i + 1) & mask()) {
            const void *s = slots_[i];
            if (!s) return;
            if (s == p) {
                slots_[i] = kTombstone;
                --count_;
                return;
            }
        }
    }

    bool contains(const void *p) const {
        if (slots_.empty()) return false;
        for (size_t i = probe_start(p);; i = (i + 1) & mask()) {
            const void *s = slots_[i];
            if (!s) return false;
            if (s == p) return true;
        }
    }

private:
    size_t mask() const { return slots_.size() - 1; }
    size_t probe_start(const void *p) const {
        uintptr_t v = reinterpret_cast<uintptr_t>(p) >> 4;
        v ^= v >> 17;
        v *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(v >> 20) & mask();
    }

    // Rebuilds the table, dropping tombstones; doubles it when live entries need the room.
    void grow() {
        size_t size = slots_.empty() ? 64 : slots_.size();
        while ((count_ + 1) * 2 > size) size *= 2;
        std::vector<const void *> old;
        old.swap(slots_);
        slots_.assign(size, nullptr);
        used_ = 0;
        count_ = 0;
        for (const void *s : old)
            if (s && s != kTombstone) insert(s);
    }

    std::vector<const void *> slots_;
    size_t used_ = 0;   // live entries and tombstones
    size_t count_ = 0;  // live entries
};

struct Shard {
    std::mutex mutex;
    PointerSet objects;
};

constexpr size_t kShards = 64;

std::array<Shard, kShards> &shards() {
    static auto *all = new std::array<Shard, kShards>;  // outlives every static destructor
    return *all;
}

Shard &shard_of(const void *x) {
    return shards()[(reinterpret_cast<uintptr_t>(x) >> 4) % kShards];
}

}  // namespace

void objects_live_insert(const void *x) {
    Shard &s = shard_of(x);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.objects.insert(x);
}

void objects_live_erase(const void *x) {
    Shard &s = shard_of(x);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.objects.erase(x);
}

bool object_isalive(const void *x) {
    if (!x) return false;
    Shard &s = shard_of(x);
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.objects.contains(x);
}

}  // namespace rux
