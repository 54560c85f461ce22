// The timing engine's records and the operations its files share.
#pragma once

#include <cstdint>

#include "rux_hashtab.h"
#include "rux_itm.h"
#include "rux_linklist.h"
#include "rux_quickmap.h"
#include "rux_sched.h"

struct t_itm {
    t_object ob;
    t_symbol *name;
    t_linklist *regular;      // t_itmclock, sorted by tick; they fire once
    t_linklist *permanent;    // t_itmclock, sorted by tick; they fire whenever passed
    double synctime;          // scheduler time (ms) of the last synchronisation
    double syncticks;         // ticks at that moment
    double eventticks;        // tick of the event being executed, 0 when none
    t_clock *regclock;
    t_clock *permclock;
    int32_t running;
    int32_t maxevents;        // regular events per clock call
    t_itmclock *lastperm;     // last permanent event executed
    char debug;
    double tempo;             // quarter notes per minute
    double ticksperms;
    double mspertick;
    int32_t numerator;
    int32_t denominator;
    t_hashtab *eventlists;    // named event lists (t_linklist)
    t_linklist *currentlist;
    char seeking;             // set by a seek while running: an event loop in progress stops
    t_plugsync *plugsync;
    int32_t refcount;
    int32_t sr;
    double schedpermtick;     // tick the permanent clock is armed for, -1 when none
    t_itm_clocksource *source;
    t_symbol *sourcename;
    double originticks;       // bar origin: tick of the last time-signature change point
    int32_t originbars;
    int32_t originbeats;
    int32_t originunits;
    char resetbarcount;
};

struct t_itmclock {
    t_object ob;
    double tick;
    t_method fun;             // called with the owner
    void *word;               // the creator's, not used here
    t_object *owner;
    int32_t permanent;
    int32_t quantum;          // ticks, 0 for none
    t_symbol *eventlist;      // the named list holding it, null for the transport's own lists
    t_itm *transport;         // null when not set
    t_object *timeobj;        // the time value that made it, or null
};

namespace rux {

// ---- itm.cpp: classes, tables, the note-value map ----
// The symbols the engine uses, interned once.
struct ItmSyms {
    t_symbol *empty, *masterclock, *dflt, *defaultname, *internal, *nobox;
    t_symbol *ms, *ticks, *bbu, *barsbeatsunits, *notevalues, *hhmmss, *hz, *samples, *seconds;
    t_symbol *timesigchanged, *updatestate, *tempo, *seek, *attr_modified, *getname;
};
const ItmSyms &itm_syms();
// The note-value map (name symbol <-> ticks at 480 per quarter); null until the first transport.
t_quickmap *itm_notevalues();
// The transport that supplies tempo and sample rate when a caller gives none.
t_itm *itm_or_master(t_itm *x);
double itm_tempo_of(t_itm *x);
double itm_sr_of(t_itm *x);
t_symbol *itm_name(t_itm *x);

// ---- itm_clocksource.cpp ----
t_itm_clocksource *itm_internalsource();
void itm_clocksource_makeclass();
void itm_clocksource_maketable();
void itm_setclocksource(t_itm *x, t_symbol *name);
bool itm_isinternalsource(t_itm_clocksource *s);

// ---- itm_transport.cpp: time, tempo, seeking, signature, bar origin ----
double itm_now();
void itm_recomputerate(t_itm *x);
// Ticks in a span of milliseconds and milliseconds in a span of ticks at the transport's rate,
// computed from the tempo so that whole values stay whole (480 ticks at 120 are 500 ms, not
// 500 and a rounding error).
inline double itm_span_ticks(const t_itm *x, double ms) { return ms * (x->tempo * itm_getresolution()) / 60000.0; }
inline double itm_span_ms(const t_itm *x, double ticks) {
    double rate = x->tempo * itm_getresolution();
    return rate != 0 ? ticks * 60000.0 / rate : 0.0;
}
void itm_settempo_value(t_itm *x, double tempo, bool skip_unchanged);
void itm_setbarorigin(t_itm *x, double oldticks, double newticks);
void itm_dopause(t_itm *x);
void itm_doresume(t_itm *x);
void *itm_notify(t_itm *x, t_symbol *s, t_symbol *msg, void *sender, void *data);

// ---- itm_events.cpp: arming clocks and running events ----
void itm_poke(t_itm *x, double tick);
void itm_pokeperm(t_itm *x, double tick);
void itm_repoke(t_itm *x);
void itm_runregular(t_itm *x);
void itm_runpermanent(t_itm *x);
void itm_retimepermanent(t_itm *x);
void itmclock_schedule(t_itmclock *e, t_itm *x, t_symbol *eventlist);
// Takes every event out of the transport's care (the transport is going away).
void itm_releaseevents(t_itm *x);
t_class *itmclock_makeclass();
// The first event of the list at or after the tick, or null.
t_itmclock *itm_firstfrom(t_linklist *list, double tick);

// ---- itm_plugsync.cpp ----
t_plugsync *itm_plugsync_new(t_itm *x);
void itm_plugsync_update(t_plugsync *record);

// ---- timeunits.cpp: the bar-origin forms ----
void itm_tickstobbu_offset(t_itm *x, double ticks, int32_t *bars, int32_t *beats, double *units);
void itm_bbutoticks_offset(t_itm *x, int32_t bars, int32_t beats, double units, double *ticks);

}  // namespace rux
