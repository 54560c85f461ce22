// The main thread's tick, and a headless harness that drives the scheduler by hand.
#pragma once

#include <cstdint>

#include "rux_main.h"

extern "C" {
// One main-thread tick: the queue, the sysqelems, the memory pools and, when overdrive is off,
// one scheduler poll. A tick started inside a tick returns at once.
void main_idletick(void);
}

namespace rux {

// Drives the scheduler without a display or a timer thread: while it lives the scheduler
// timer is stopped, the scheduler time follows a clock that only advance() moves, and the
// scheduler starts from a clean state (no clocks, nothing queued, default settings, time 0).
// Destroying it restores the monotonic clock and restarts the timer.
class SchedHarness {
public:
    SchedHarness();
    ~SchedHarness();
    SchedHarness(const SchedHarness &) = delete;
    SchedHarness &operator=(const SchedHarness &) = delete;

    // Moves the clock by ms and runs one timer callback, as the timer thread would.
    void advance(double ms);
    // Moves the clock only.
    void move(double ms);
    // One main tick.
    void tick();
    // Runs `n` rounds of advance(ms) and tick().
    void run(int n, double ms);
    double now() const;

    // Puts the scheduler back in its start state (called by the constructor).
    static void reset();

private:
    double saved_start_;
};

}  // namespace rux
