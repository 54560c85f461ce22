// Clocks and the time-sorted lists they wait in.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "rux_object.h"
#include "rux_sched.h"

namespace rux {

// State of a clock that is not set.
constexpr intptr_t kClockUnset = -1;
// State of a clock set in a scheduler list (the global list or a scheduler object's).
constexpr intptr_t kClockInScheduler = 0;

}  // namespace rux

// A clock is an object of a tiny class. Any state other than -1 and 0 is the setclock whose
// list holds the clock.
struct t_clock {
    t_tinyobject header;
    t_clock *next;        // next clock of a setclock's list
    void *arg;
    t_clock_fun fun;
    int32_t word;         // printed by the clock dump
    intptr_t state;
    double due;
    double base;          // the logical time a callback sees when it fires on time
    t_scheduler *scheduler;
    void *owner;          // purge owner
    uint64_t order;       // order of setting, for clocks due at the same time
};

namespace rux {

// A time-sorted list of clocks: due time ascending, clocks due at the same time in the order in
// which they were set. The original form was a sorted linked list with linear insertion; this
// one keeps the same order and dump with logarithmic insertion and removal.
class ClockList {
public:
    // Links the clock at its due time after every clock due at the same time or earlier.
    void insert(t_clock *c);
    // Unlinks the clock; false when it is not in this list.
    bool remove(t_clock *c);
    t_clock *head() const { return list_.empty() ? nullptr : list_.begin()->second; }
    bool empty() const { return list_.empty(); }
    size_t size() const { return list_.size(); }
    // Calls fn on each clock in firing order.
    template <typename Fn>
    void each(Fn fn) const {
        for (auto &entry : list_) fn(entry.second);
    }
    // Unlinks every clock without touching them.
    void clear() { list_.clear(); }

private:
    using Key = std::pair<double, uint64_t>;
    std::map<Key, t_clock *> list_;
    uint64_t next_order_ = 0;
};

// The global clock list (guarded by the clock lock).
ClockList &sched_globalclocks();
// The list of a scheduler object, or the global list for null.
ClockList &sched_listof(t_scheduler *s);

// Sets the clock: base and due = base + offset, in the list of its scheduler object.
void clock_schedule(t_clock *c, double base, double offset);
// Takes a clock out of its list; the clock lock is held by the caller.
void clock_remove(t_clock *c);
// The time clocks of this scheduler object count from (the logical time for null).
double scheduler_now(t_scheduler *s);
t_scheduler *scheduler_current();
// The clock class (made on first use).
t_class *clock_class();
// Stores the purge owner of a clock and marks the owner's class (the "clock_setowner" function).
void clock_setowner(t_clock *c, void *owner);
// Marks the owner's class with the purge flag, or reports a pointer that is no object.
void sched_markpurgeowner(void *owner);

}  // namespace rux
