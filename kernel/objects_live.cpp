// The registry of live objects. Code that must decide whether a pointer it kept may still be
// used (freeing, purging clocks and queued calls, deferred calls) asks here instead of reading
// memory that may already be back in the allocator.
#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "kernel/object_internal.h"

namespace rux {

namespace {

struct Shard {
    std::mutex mutex;
    std::unordered_set<const void *> objects;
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
    return s.objects.count(x) != 0;
}

}  // namespace rux
