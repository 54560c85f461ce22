// Events of transports: arming the two clocks for ticks, running regular and permanent events,
// scheduling and unsetting events.
#include <algorithm>
#include <vector>

#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "itm.h"
#include "timevalue.h"

namespace rux {

namespace {

// Events wait in tick-sorted lists, and a transport arms one clock for its regular list and one
// for its permanent list. Regular events are taken out before they run; permanent ones stay and
// run again when the position passes them. Scheduling inserts an event and arms the clock for the
// first one due, and each run executes what is due and arms the clock for what follows. While an
// event's function runs, eventticks holds its tick, so time read inside it stands at that tick. A
// seek made by an event ends the loop, because the seek has already rearmed the clocks.
t_class *g_class = nullptr;

unsigned long hex(const void *p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Sorted insertion after every event of the same tick.
long tick_before(void *a, void *b) {
    return static_cast<t_itmclock *>(a)->tick < static_cast<t_itmclock *>(b)->tick ? 1 : 0;
}

// Copies the pointers so that a caller can walk the events while their functions add or remove
// entries. An event in the copy may be gone by the time it is reached, which is why execpermanent
// checks each one.
std::vector<t_itmclock *> snapshot(t_linklist *list) {
    long n = linklist_getsize(list);
    std::vector<void *> items(static_cast<size_t>(std::max(n, 0L)));
    if (n > 0) n = linklist_makearray(list, items.data(), n);
    std::vector<t_itmclock *> out;
    for (long i = 0; i < n; ++i) out.push_back(static_cast<t_itmclock *>(items[static_cast<size_t>(i)]));
    return out;
}

t_linklist *named_list(t_itm *x, t_symbol *name, bool make) {
    if (!x->eventlists) return nullptr;
    t_object *found = nullptr;
    if (hashtab_lookup(x->eventlists, name, &found) == RUX_ERR_NONE && found)
        return reinterpret_cast<t_linklist *>(found);
    // Plain lookups stop here, so removing or selecting by an unknown name does not create a list.
    if (!make) return nullptr;
    t_linklist *l = linklist_new();
    if (!l) return nullptr;
    linklist_flags(l, ITEM_FLAG_REFERENCE);
    hashtab_store(x->eventlists, name, reinterpret_cast<t_object *>(l));
    return l;
}

// Takes the event out of whichever list of its transport holds it.
void take_out(t_itmclock *e) {
    t_itm *x = e->transport;
    // A null transport means that no list holds the event, so unsetting it twice does nothing the
    // second time.
    if (!x) return;
    if (e->eventlist) {
        if (t_linklist *l = named_list(x, e->eventlist, false)) linklist_chuckobject(l, e);
    } else {
        // Without a list name the event may be in either of the transport's own lists, so both are
        // tried.
        linklist_chuckobject(x->permanent, e);
        linklist_chuckobject(x->regular, e);
    }
    e->transport = nullptr;
    e->eventlist = nullptr;
}

// Clears only the back pointers and leaves the list's entries alone. A later unset of such an
// event then returns at once instead of reaching for a transport or list that no longer exists.
void release_list(t_linklist *list) {
    for (t_itmclock *e : snapshot(list)) {
        e->transport = nullptr;
        e->eventlist = nullptr;
    }
}

void *release_named(t_hashtab_entry *entry, void *) {
    release_list(reinterpret_cast<t_linklist *>(entry->value));
    return nullptr;
}

// Runs the permanent events within one tick of p. Answers the next event after p, or null after
// a seek or at the end of the list (*end set).
t_itmclock *execpermanent(t_itm *x, double p, bool *end) {
    // Cleared first, so that a set flag after a call can only come from a seek made during this
    // run.
    x->seeking = 0;
    *end = false;
    for (t_itmclock *e : snapshot(x->permanent)) {
        // An earlier event's function may have freed or unset this one since the copy was made.
        if (!object_isalive_valid(e) || linklist_objptr2index(x->permanent, e) < 0) continue;
        // With p at 480, events from 479 to 481 run, one at 478.5 is skipped, and one at 481.5 is
        // handed back for the caller to arm.
        if (e->tick > p + 1) {
            if (x->debug) post("task too late (%.2f) > %.2f", e->tick, p);
            return e;
        }
        if (e->tick < p - 1) {
            if (x->debug) post("task too early (%.2f) < %.2f", e->tick, p);
            continue;
        }
        x->eventticks = e->tick;
        if (x->debug) post("-> executing task at %.2f", e->tick);
        if (e->fun) e->fun(e->owner);
        x->lastperm = e;
        if (x->debug) post("assigning nextperm to %lx", hex(e));
        x->eventticks = 0;
        // The seek has moved the position, so the rest of the copy no longer relates to p.
        if (x->seeking) {
            if (x->debug) post("-- seek as a result of executing task");
            return nullptr;
        }
    }
    if (x->debug) post("reached END");
    *end = true;
    return nullptr;
}

void dump_list(t_linklist *list) {
    for (t_itmclock *e : snapshot(list)) {
        if (!e->owner) post("<no owner> %.2f", e->tick);
        else if (!object_isalive_valid(e->owner)) post("BAD OWNER -- this is not good");
        else post("%s %.2f", object_classname(e->owner)->name, e->tick);
    }
}

t_symbol *list_name(t_symbol *s) { return s && s != itm_syms().empty ? s : nullptr; }

}  // namespace

t_class *itmclock_makeclass() {
    if (g_class) return g_class;
    // With itmclock_unset as the free function, freeing an event also takes it out of the list
    // that holds it.
    t_class *c = class_new("itmclock", nullptr, reinterpret_cast<t_method>(itmclock_unset),
                           static_cast<long>(sizeof(t_itmclock)), nullptr, 0);
    if (!c) return nullptr;
    class_register(gensym("nobox"), c);
    g_class = c;
    return c;
}

t_itmclock *itm_firstfrom(t_linklist *list, double tick) {
    for (t_itmclock *e : snapshot(list))
        if (e->tick >= tick) return e;
    return nullptr;
}

// The delay is measured from the sync point. With tick 0 synchronised at 1000 ms, tempo 120 and
// 480 ticks per quarter, tick 960 is due at 2000 ms, so at 1250 ms the delay is 750. A tick
// already passed gives 0.
static double delay_for(t_itm *x, double tick) {
    double target = itm_span_ms(x, tick - x->syncticks) + x->synctime;
    return std::max(0.0, target - itm_now());
}

void itm_poke(t_itm *x, double tick) { clock_fdelay(x->regclock, delay_for(x, tick)); }

void itm_pokeperm(t_itm *x, double tick) {
    double delay = delay_for(x, tick);
    // Remembered so that itm_runpermanent can run for the exact tick even when the clock fires a
    // little late.
    x->schedpermtick = tick;
    if (x->debug) post("pokeperm %.2f ms (@ %.2f)", delay, tick);
    clock_fdelay(x->permclock, delay);
}

// The first regular event is armed even when its tick has passed, and then comes due at once.
// Permanent events behind the position are left out, since they wait until it passes them again.
void itm_repoke(t_itm *x) {
    if (auto *e = static_cast<t_itmclock *>(linklist_getindex(x->regular, 0))) itm_poke(x, e->tick);
    if (t_itmclock *e = itm_firstfrom(x->permanent, itm_getticks(x))) itm_pokeperm(x, e->tick);
}

void itm_runregular(t_itm *x) {
    if (!itm_getstate(x)) return;
    x->seeking = 0;
    double t = itm_getticks(x);
    // The limit keeps an event that reschedules itself at the same tick from holding the loop
    // forever.
    for (int32_t i = 0; i < x->maxevents; ++i) {
        auto *e = static_cast<t_itmclock *>(linklist_getindex(x->regular, 0));
        if (!e) return;
        // Events up to 3 ticks ahead run now: with t at 960, one at 963 runs and one at 964 arms
        // the clock. The position is read once, before the loop.
        if (e->tick > t + 3) {
            itm_poke(x, e->tick);
            return;
        }
        // Taken out before its function is called, so that the function can schedule the same
        // event again.
        linklist_chuckobject(x->regular, e);
        e->transport = nullptr;
        x->eventticks = e->tick;
        if (e->fun) e->fun(e->owner);
        x->eventticks = 0;
        if (x->seeking) return;
    }
    // More events were due than one call runs: come back for them at once.
    if (auto *e = static_cast<t_itmclock *>(linklist_getindex(x->regular, 0))) itm_poke(x, e->tick);
}

void itm_runpermanent(t_itm *x) {
    if (!itm_getstate(x)) return;
    x->lastperm = nullptr;
    double cur = itm_getticks(x);
    double s = x->schedpermtick;
    if (x->debug) post("permtick cur %.2f sched %.2f\n", cur, s);
    // If the clock was armed for 480 and fires at 483.2, the run uses 480. Using 483.2 would make
    // execpermanent skip the event at 480 as more than one tick early. An armed tick over 5 ticks
    // behind, or one still ahead, is replaced by the current position.
    double pos = (s >= 0 && cur - 5 <= s && s <= cur) ? s : cur;
    bool end = false;
    t_itmclock *next = execpermanent(x, pos, &end);
    // An event may have stopped the transport, and then nothing is armed.
    if (!itm_getstate(x)) return;
    if (next) {
        if (x->debug) post("poking nextperm %.2f", next->tick);
        itm_pokeperm(x, next->tick);
    } else if (!end) {
        // After a seek the next event is looked up from the new position, not from the one this
        // run began with.
        if (t_itmclock *e = itm_firstfrom(x->permanent, x->seeking ? itm_getticks(x) : pos))
            itm_pokeperm(x, e->tick);
    }
}

void itm_retimepermanent(t_itm *x) {
    for (t_itmclock *e : snapshot(x->permanent))
        if (object_isalive_valid(e) && e->timeobj) time_retime(e->timeobj);
    t_itmclock *e = itm_firstfrom(x->permanent, itm_getticks(x));
    // The event that ran last is not armed again from here, since it could still be the first one
    // at the current position and would run twice.
    if (e && e != x->lastperm) {
        if (x->debug) post("about to poke and m_lastperm is %lx", hex(x->lastperm));
        itm_pokeperm(x, e->tick);
    }
}

void itmclock_schedule(t_itmclock *e, t_itm *x, t_symbol *eventlist) {
    if (e->permanent) {
        // Must come before the insertion: it keeps the event in one list at a time, and it clears
        // the two fields that are set below.
        take_out(e);
        t_linklist *list = eventlist ? named_list(x, eventlist, true) : x->permanent;
        if (!list) return;
        linklist_insert_sorted(list, e, tick_before);
        e->eventlist = eventlist;
        e->transport = x;
        // Named lists are kept, not played: only the transport's own list arms its clock.
        if (list == x->permanent)
            if (t_itmclock *first = itm_firstfrom(list, itm_getticks(x))) itm_pokeperm(x, first->tick);
        return;
    }
    take_out(e);
    linklist_insert_sorted(x->regular, e, tick_before);
    e->transport = x;
    // Arms for the earliest event, which need not be the one just added.
    if (auto *first = static_cast<t_itmclock *>(linklist_getindex(x->regular, 0))) itm_poke(x, first->tick);
}

void itm_releaseevents(t_itm *x) {
    release_list(x->regular);
    release_list(x->permanent);
    if (x->eventlists) hashtab_funall(x->eventlists, reinterpret_cast<t_method>(release_named), nullptr);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_itmclock *itmclock_new(t_object *owner, t_object *timeobj, t_method fun, void *word, long permanent) {
    t_class *c = itmclock_makeclass();
    auto *e = c ? static_cast<t_itmclock *>(object_alloc(c)) : nullptr;
    if (!e) return nullptr;
    e->tick = 0;
    e->fun = fun;
    e->word = word;
    e->owner = owner;
    e->permanent = permanent ? 1 : 0;
    e->quantum = 0;
    e->eventlist = nullptr;
    e->transport = nullptr;
    e->timeobj = timeobj;
    return e;
}

RUX_API void itmclock_set(t_itmclock *e, t_itm *x, t_symbol *eventlist, double ticks) {
    if (!e || !x) return;
    e->tick = ticks;
    itmclock_schedule(e, x, list_name(eventlist));
}

RUX_API void itmclock_delay(t_itmclock *e, t_itm *x, t_symbol *eventlist, double delay, long quantum) {
    if (!e || !x) return;
    // Inside an event this counts from that event's own tick, so repeated delays do not drift: 240
    // from an event at 480 gives 720 even if it ran late.
    e->tick = itm_getticks(x) + delay;
    // The quantum does not round the tick here; move_regular_events applies it when a seek moves
    // the event.
    e->quantum = static_cast<int32_t>(quantum);
    itmclock_schedule(e, x, list_name(eventlist));
}

RUX_API void itmclock_unset(t_itmclock *e) {
    if (e) take_out(e);
}

RUX_API void itm_dump(t_itm *x) {
    if (!x) return;
    post("%s regular list:", x->name->name);
    dump_list(x->regular);
    post("%s permanent list:", x->name->name);
    dump_list(x->permanent);
    if (x->currentlist) {
        post("%s current eventlist:", x->name->name);
        dump_list(x->currentlist);
    }
}

RUX_API void itm_switcheventlist(t_itm *x, t_symbol *name) {
    if (!x) return;
    // A null name selects the permanent list. An unknown name leaves no current list, and itm_dump
    // then prints none.
    x->currentlist = name ? named_list(x, name, false) : x->permanent;
}

RUX_API void itm_deleteeventlist(t_itm *x, t_symbol *name) {
    if (!x || !name) return;
    t_linklist *l = named_list(x, name, false);
    if (!l) return;
    // The events are released and currentlist is redirected before the table entry goes, so
    // neither still refers to the deleted list.
    release_list(l);
    if (x->currentlist == l) x->currentlist = x->permanent;
    hashtab_delete(x->eventlists, name);
}

RUX_API void itm_geteventlistnames(t_itm *x, long *count, t_symbol ***names) {
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (!x || !count || !names || !x->eventlists) return;
    long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(x->eventlists, &n, &keys) != RUX_ERR_NONE) return;
    *count = n;
    *names = keys;
}

RUX_API void itm_eventlistseek(t_itm *) {}

}  // extern "C"
