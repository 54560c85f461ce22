/* Time values: an object's time attribute ("interval", "quantize" and the like) in any time
 * unit of the timing engine, and scheduling by it, on the scheduler in milliseconds (fixed
 * units) or on the owner's transport in ticks. The owner adds the attribute to its class with
 * class_time_addattr and makes one time value per attribute with time_new. The time values of
 * one owner share an interface, kept in the owner's obex under "time", that names the owner's
 * transport (attribute "transport"). Time values that the owner still holds when it is freed
 * are freed with it. */
#ifndef RUX_TIMEVALUE_H
#define RUX_TIMEVALUE_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_itm.h"

RUX_BEGIN_DECLS

typedef struct t_timeobject t_timeobject;

/* Flags of time values. */
enum {
    TIME_FLAGS_POSITION = 0x1,      /* bar/beat positions counted from 1; permanent events at the absolute tick */
    TIME_FLAGS_TICKSONLY = 0x2,     /* tempo-relative units; the unit starts as "ticks" */
    TIME_FLAGS_FIXEDONLY = 0x4,     /* units in milliseconds; the unit starts as "ms" */
    TIME_FLAGS_LOOKAHEAD = 0x8,     /* class_time_addattr adds "lookahead" */
    TIME_FLAGS_USECLOCK = 0x10,     /* the time value gets a clock and an event: it can schedule */
    TIME_FLAGS_TICK = 0x20,         /* the clock and the event call time_tick; needed by time_schedule_limit */
    TIME_FLAGS_FIXED = 0x40,        /* kept by parsing: the unit is fixed */
    TIME_FLAGS_PERMANENT = 0x80,    /* a permanent event; setting the value schedules it */
    TIME_FLAGS_TRANSPORT = 0x100,   /* class_time_addattr adds "transport" */
    TIME_FLAGS_EVENTLIST = 0x200,   /* class_time_addattr adds "eventlist" */
    TIME_FLAGS_CHECKSCHEDULE = 0x400, /* ask the owner "canschedule" (attribute name) before scheduling a new value */
    TIME_FLAGS_LISTENTICKS = 0x800, /* time_listen does not attach to the transport for a fixed unit */
    TIME_FLAGS_NOUNITS = 0x1000,    /* formatting leaves out the unit symbol */
    TIME_FLAGS_BBUSOURCE = 0x2000,  /* kept by parsing: the value was given as bars/beats/units */
    TIME_FLAGS_POSITIVE = 0x4000    /* negative parsed values become 0 */
};

/* Construction. `fun` is the owner's task: called fun (owner) by the clock and event, or
 * fun (owner, defer flag) through time_tick. */
RUX_API t_timeobject *time_new(t_object *owner, t_symbol *attrname, t_method fun, long flags);
RUX_API t_timeobject *time_getnamed(t_object *owner, t_symbol *attrname);
/* The class's free method (freeobject calls it). */
RUX_API void time_free(t_timeobject *x);
RUX_API void class_time_addattr(t_class *c, const char *attrname, const char *attrlabel, long flags);
/* The accessors of the attributes that class_time_addattr adds. */
RUX_API t_rux_err time_attr_get(t_object *owner, t_object *attr, long *ac, t_atom **av);
RUX_API t_rux_err time_attr_set(t_object *owner, t_object *attr, long ac, t_atom *av);

/* Values. A value of more than 63 atoms (the selector counting as one) is refused with an
 * error and the time value keeps its value. */
RUX_API void time_setvalue(t_timeobject *x, t_symbol *s, long ac, t_atom *av);
RUX_API void time_parsevalue(t_timeobject *x, long ac, t_atom *av);
RUX_API double time_getms(t_timeobject *x);
RUX_API double time_getticks(t_timeobject *x);
RUX_API long time_isfixedunit(t_timeobject *x);
RUX_API void time_enable_attributes(t_timeobject *x);
RUX_API t_itm *time_getitm(t_timeobject *x);
RUX_API void time_setclock(t_timeobject *x, t_symbol *setclockname);

/* Scheduling; `quantize` is another time value or null. */
RUX_API void time_schedule(t_timeobject *x, t_timeobject *quantize);
RUX_API void time_now(t_timeobject *x, t_timeobject *quantize);
RUX_API void time_schedule_limit(t_timeobject *x, t_timeobject *quantize);
RUX_API void time_stop(t_timeobject *x);
RUX_API void time_tick(t_timeobject *x);
RUX_API double time_calcquantize(t_timeobject *x, t_itm *transport, t_timeobject *quantize);
RUX_API void time_getphase(t_timeobject *x, double *phase, double *slope);
RUX_API void time_listen(t_timeobject *x, t_symbol *attrname, long flags);

RUX_END_DECLS

#endif
