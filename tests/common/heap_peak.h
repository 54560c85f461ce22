// The most memory in use (heap_in_use) while some work runs, above what was in use when it
// began. A thread of its own looks every few hundred microseconds, so it sees a peak that lasts
// as long as a step of the work does (a copy or a layout of a long text): it may miss a peak that
// short, never tell one that was not there.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "common/heap_in_use.h"

namespace ruxtest {

class HeapPeak {
public:
    HeapPeak() : start_(heap_in_use()), most_(start_), watcher_([this] { watch(); }) {}
    ~HeapPeak() { end(); }
    HeapPeak(const HeapPeak &) = delete;
    HeapPeak &operator=(const HeapPeak &) = delete;

    // Stops looking; the peak above the start, in bytes.
    long long end() {
        if (watcher_.joinable()) {
            done_ = true;
            watcher_.join();
            look();
        }
        return most_ - start_;
    }

private:
    void look() {
        const long long now = heap_in_use();
        if (now > most_) most_ = now;
    }
    void watch() {
        while (!done_) {
            look();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    const long long start_;
    std::atomic<long long> most_;
    std::atomic<bool> done_{false};
    std::thread watcher_;  // last: it starts once the rest is set
};

}  // namespace ruxtest
