// Time values: their records and what the timing engine and their own files share.
#pragma once

#include <cstdint>

#include "rux_hashtab.h"
#include "rux_itm.h"
#include "rux_sched.h"
#include "rux_timevalue.h"

struct t_timeinterface;

struct t_timeobject {
    t_object ob;
    double ticks;
    double ms;
    double lookahead;          // stored negated
    t_symbol *unit;
    t_symbol *attrname;
    int32_t flags;
    t_object *owner;
    t_clock *clock;            // both null without TIME_FLAGS_USECLOCK
    t_itmclock *event;
    t_method fun;              // the owner's task
    t_symbol *eventlist;       // the empty symbol by default
    t_symbol *listening;       // the owner's attribute set by time_listen, or null
    double nexttime;           // earliest time of the next call of time_schedule_limit
    t_timeobject *quantize;    // remembered by time_schedule_limit
    char deferflag;            // passed to the task as its second argument
    char attached;
    char pending;
    t_itm_bbu bbu;             // the last value given as bars/beats/units
    t_symbol *setclockname;    // the empty symbol by default
    t_timeinterface *iface;    // the owner's interface, null once it is gone
};

struct t_timeinterface {
    t_object ob;
    t_hashtab *values;         // attribute name -> t_timeobject
    t_itm *transport;
};

namespace rux {

// Defines "time" and "itm_interface" (itm_initclass).
void time_makeclasses();
// Recomputes the ticks of a value given as bars/beats/units after a time-signature change.
void time_retime(t_object *timeobj);
// The owner's interface, made on demand with the master transport.
t_timeinterface *time_interface(t_object *owner, bool make);
void time_updatelistener(t_timeobject *x);
// The transport a time value schedules on (the interface's), or the master.
t_itm *time_transport(t_timeobject *x);

}  // namespace rux
