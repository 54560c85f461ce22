/* The timing engine: transports ("itm") that keep musical time in ticks (480 to the quarter
 * note) at a tempo, with a time signature, and play tick-stamped events; the conversions
 * between ticks, milliseconds, samples and bars/beats/units; and the reading and writing of
 * times as atoms in the time units ("ms", "ticks", "bbu", "bars.beats.units", "notevalues",
 * "hh:mm:ss", "hz", "samples", "seconds").
 *
 * Everything here runs on the thread that runs the scheduler's clocks. */
#ifndef RUX_ITM_H
#define RUX_ITM_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

typedef struct t_itm t_itm;
typedef struct t_itmclock t_itmclock;
typedef struct t_itm_clocksource t_itm_clocksource;

/* A source's tick function stores the transport's ticks; its running function answers
 * whether the transport runs. */
typedef void (*t_itm_tickfn)(t_itm_clocksource *source, t_itm *transport, double *ticks);
typedef t_atom_long (*t_itm_runningfn)(t_itm_clocksource *source, t_itm *transport);

/* A clock source: "internal" counts ticks from the scheduler time; an outside engine makes
 * its own with itm_clocksource_getnamed, fills in both functions and drives its transports
 * by notifying from the source (object_notify): "updatestate" (data null: pause, else resume),
 * "tempo" (data: a double*), "seek" (data: double[2], old and new ticks) and
 * "timesigchanged" (data: t_atom_long[2], numerator and denominator). */
struct t_itm_clocksource {
    t_object ob;
    t_itm_tickfn tickfn;
    t_itm_runningfn runningfn;
    t_symbol *name;
    t_atom_long word;
};

/* A position in bars, beats and units. */
typedef struct t_itm_bbu {
    t_atom_long bars;
    t_atom_long beats;
    t_atom_long units;
} t_itm_bbu;

/* The master transport's state for an outside plug-in host: the thing of the symbol
 * "##plugsync_host##". The host calls `update` with the record before it reads it. Natural
 * alignment of the host's compiler for this machine. */
typedef struct t_plugsync {
    double reserved0;          /* 0, never written after creation */
    double reserved1;          /* 0 after every update */
    double reserved2;          /* 0 after every update */
    double ppqpos;             /* position in quarter notes */
    int32_t numerator;
    int32_t denominator;
    float quarters_per_beat;   /* 4 / denominator */
    int32_t beat;
    int32_t bar;
    double unitsfraction;      /* units of the position / resolution */
    double samples_per_quarter; /* 2646000 / tempo: samples per quarter note at 44100 Hz */
    int32_t running;
    int32_t flags;         /* 0x1E after an update */
    void (*update)(struct t_plugsync *record);
    t_itm *transport;
} t_plugsync;

/* The function an outside audio engine publishes as the thing of "dsp_setpreprocess"; a
 * transport's new reference hands it a preprocess function that does nothing. */
typedef long (*t_itm_preprocess)(void);
typedef void (*t_dsp_setpreprocess)(t_itm_preprocess preprocess);

/* Set-up and lookup. */
RUX_API void itm_initclass(void);
RUX_API t_itm *itm_new(t_symbol *name);
/* The class's free method (freeobject calls it). */
RUX_API void itm_free(t_itm *x);
RUX_API t_itm *itm_getglobal(void);
/* The empty symbol and "<default>" name the master transport "__masterclock__". */
RUX_API t_itm *itm_getnamed(t_symbol *name, long create);
RUX_API t_itm *itm_getfromarg(t_object *o, t_symbol *name);
RUX_API void itm_reference(t_itm *x);
RUX_API void itm_dereference(t_itm *x);
/* Ticks per quarter note (480). */
RUX_API void itm_setresolution(double res);
RUX_API double itm_getresolution(void);

/* Attribute accessors of the class "itm": getter (x, attr, long *ac, t_atom **av), setter
 * (x, attr, ac, av). */
RUX_API t_rux_err itm_settempo(t_itm *x, void *attr, long ac, t_atom *av);
RUX_API t_rux_err itm_clocksource_attrset(t_itm *x, void *attr, long ac, t_atom *av);
RUX_API t_rux_err itm_externalsync_get(t_itm *x, void *attr, long *ac, t_atom **av);

/* Position and state. */
RUX_API double itm_gettime(void);
RUX_API double itm_getticks(t_itm *x);
RUX_API long itm_getstate(t_itm *x);
RUX_API void itm_sync(t_itm *x);
RUX_API long itm_seek(t_itm *x, double oldticks, double newticks, long flag);
RUX_API void itm_pause(t_itm *x);
RUX_API void itm_resume(t_itm *x);
RUX_API void itm_settimesignature(t_itm *x, long num, long denom, long flags);
RUX_API void itm_gettimesignature(t_itm *x, long *num, long *denom);
RUX_API double itm_nextunit(t_itm *x, double unit);
RUX_API double itm_nextbeat(t_itm *x);
RUX_API void itm_dump(t_itm *x);

/* Named event lists (kept, not played). */
RUX_API void itm_switcheventlist(t_itm *x, t_symbol *name);
RUX_API void itm_deleteeventlist(t_itm *x, t_symbol *name);
/* The names in a new block that the caller frees with sysmem_freeptr (null when none). */
RUX_API void itm_geteventlistnames(t_itm *x, long *count, t_symbol ***names);
RUX_API void itm_eventlistseek(t_itm *x);

/* Clock sources. */
RUX_API t_itm_clocksource *itm_clocksource_getnamed(t_symbol *name, long create);
/* The names in a new block that the caller frees with sysmem_freeptr. */
RUX_API void itm_getclocksources(long *count, t_symbol ***names);

/* Events: fun (owner) is called when the transport reaches the event's tick. Permanent events
 * stay in their list and fire each time the position passes them. `word` is the caller's. */
RUX_API t_itmclock *itmclock_new(t_object *owner, t_object *timeobj, t_method fun, void *word, long permanent);
RUX_API void itmclock_set(t_itmclock *x, t_itm *transport, t_symbol *eventlist, double ticks);
RUX_API void itmclock_delay(t_itmclock *x, t_itm *transport, t_symbol *eventlist, double delay, long quantum);
RUX_API void itmclock_unset(t_itmclock *x);

/* Conversions at the transport's tempo and sample rate. */
RUX_API double itm_tickstoms(t_itm *x, double ticks);
RUX_API double itm_mstoticks(t_itm *x, double ms);
RUX_API double itm_mstosamps(t_itm *x, double ms);
RUX_API double itm_sampstoms(t_itm *x, double samps);

/* Bars, beats and units. With `position` 1 bars and beats count from 1 (a position), with 0
 * from 0 (a duration). The transport forms use the transport's bar origin for positions. */
RUX_API void itm_tickstobarbeatunits_timesig(long num, long denom, double ticks, t_atom_long *bars,
                                             t_atom_long *beats, double *units, long position);
RUX_API void itm_barbeatunitstoticks_timesig(long num, long denom, long bars, long beats, double units,
                                             double *ticks, long position);
RUX_API void itm_tickstobarbeatunits(t_itm *x, double ticks, t_atom_long *bars, t_atom_long *beats, double *units,
                                     long position);
RUX_API void itm_barbeatunitstoticks(t_itm *x, long bars, long beats, double units, double *ticks, long position);

/* Flags of itm_parse and itm_format (the time-value flags of the same values). */
enum {
    ITM_FLAG_POSITION = 0x1,   /* bars/beats/units are positions counted from 1 */
    ITM_FLAG_TICKS = 0x2,      /* ticks wanted */
    ITM_FLAG_FIXED = 0x4,      /* fixed time (ms) wanted */
    ITM_FLAG_NOUNITS = 0x1000, /* formatting leaves out the unit symbol */
    ITM_FLAG_POSITIVE = 0x4000 /* negative parsed values become 0 */
};

/* Reads a time from atoms into ticks and ms (both start at 0), with the unit it was given in
 * and, when given as bars/beats/units, the record and *bbugiven set. -1 without atoms, else 0.
 * Any out pointer may be null. */
RUX_API t_rux_err itm_parse(t_itm *x, long ac, t_atom *av, long flags, double *ticks, double *ms,
                            t_symbol **unit, t_itm_bbu *bbu, char *bbugiven);
/* Writes a time in the unit as atoms (allocated when *ac or *av is 0, else into the caller's
 * room, which must hold them). */
RUX_API t_rux_err itm_format(t_itm *x, double ms, double ticks, long flags, t_symbol *unit, long *ac,
                             t_atom **av);
/* Whether the unit is independent of tempo: "ms", "hz", "hh:mm:ss" or "samples". */
RUX_API long itm_isunitfixed(t_symbol *unit);

RUX_END_DECLS

#endif
