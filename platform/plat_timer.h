// A periodic timer on its own thread: the callback runs once per period, the deadlines kept on
// CLOCK_MONOTONIC with absolute sleeps so that late ticks do not shift the ones after them.
#pragma once

#include <cstdint>

namespace plat {

using TimerCallback = void (*)(uintptr_t user);

// Starts a periodic timer (period at least 1 ms); answers its id (never 0), or 0 when no
// thread could be made.
uint32_t timer_start(uint32_t period_ms, TimerCallback callback, uintptr_t user);

// Inside a timer callback: how late the thread woke for this tick, in nanoseconds.
int64_t timer_lateness_ns();

// Stops the timer. From any other thread it waits until the timer thread has ended (at most
// about 20 ms, whatever the period); from the
// timer's own callback it only tells the thread to end after the callback returns. A callback
// already under way on another thread finishes first. Unknown ids are ignored.
void timer_kill(uint32_t id);

}  // namespace plat
