// Setclock objects: time bases set from messages, with their own clock lists.
#pragma once

#include "rux_object.h"
#include "rux_sched.h"

// Modes of a setclock.
enum e_setclock_mode {
    SETCLOCK_NONE = 0,
    SETCLOCK_PASS = 1,
    SETCLOCK_ADD = 2,
    SETCLOCK_EXT = 4,
    SETCLOCK_INTERP = 5,
    SETCLOCK_MUL = 6,
    SETCLOCK_SMPTE = 7
};

struct t_setclock {
    t_object header;
    t_clock *updateclock;
    t_clock *clocks;        // its clock list, sorted by time (kept in each clock's base field)
    t_symbol *name;
    int32_t mode;
    double time;
    double lasttime;
    double factor;
    double interval;
    double step;
    double remainder;
    double accum;
    double lastinput;
    double basetime;
    t_setclock *followed;   // the setclock whose list holds the update clock, null for the system
    t_setclock *next;       // the global list of setclocks, newest first
    t_setclock *master;
    t_symbol *modesym;
    void *outlet;
};

namespace rux {

// Enters the "setclock" constructor into the object maker.
void setclock_register();
// The external and SMPTE times that the modes ext and smpte follow (no part of the system
// writes them).
double setclock_exttime();
double setclock_smptetime();

}  // namespace rux
