// Ticks the main thread (as the program's loop does) until a condition holds, or until a deadline
// no working machine reaches (a loaded one with two processors included): for changes that reach
// the main thread through qelems and deferred work.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "app/startup/main_idletick.h"

namespace ruxtest {

inline bool tick_until(const std::function<bool()> &done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        main_idletick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace ruxtest
