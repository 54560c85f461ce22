// The setclock object: its creation, modes, messages, clock list and hand-over of its name.
#include "setclock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/oldclass_context.h"
#include "clock.h"
#include "sched.h"
#include "rux_inlet.h"
#include "rux_outlet.h"

namespace rux {

namespace {

// Keeps named time bases, each with a sorted list of clocks that fire as its time reaches them.
// Messages or a recurring update clock drive update, which reads a source time, lets advance turn
// it into the new time according to the mode, and has fire run the clocks that are due. The first
// setclock made with a name holds it through the symbol's thing; later ones with that name are
// followers whose master link leads to the holder. Freeing the holder hands the name to a
// follower, if there is one.
t_classhandle g_handle = nullptr;
t_setclock *g_setclocks = nullptr;
double g_exttime = 0;
double g_smptetime = 0;

using t_clock_timefun = void (*)(void *arg, double time);

bool is_setclock(void *x) {
    return g_handle && object_isalive_valid(x) &&
           object_class_of(x) == reinterpret_cast<t_messlist_header *>(g_handle)->cls;
}

// Follows master links to the setclock whose state the messages change.
t_setclock *root(t_setclock *x) {
    while (x->master) x = x->master;
    return x;
}

double current_time() { return scheduler_now(scheduler_current()); }

int32_t mode_fromsym(t_symbol *s) {
    if (s == gensym("") || s == gensym("pass")) return SETCLOCK_PASS;
    if (s == gensym("add")) return SETCLOCK_ADD;
    if (s == gensym("ext")) return SETCLOCK_EXT;
    if (s == gensym("interp")) return SETCLOCK_INTERP;
    if (s == gensym("mul")) return SETCLOCK_MUL;
    if (s == gensym("smpte")) return SETCLOCK_SMPTE;
    error("setclock: no mode %s", s->name);
    return SETCLOCK_NONE;
}

// Casting NaN or a value beyond int64_t is undefined, so NaN becomes 0 and large values are held
// at 9e18 on either side.
int64_t trunc64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.0e18) return INT64_C(9000000000000000000);
    if (v <= -9.0e18) return -INT64_C(9000000000000000000);
    return static_cast<int64_t>(v);
}

void setfactor(t_setclock *x, double f) {
    // The step is the interval divided by the factor, both in whole thousandths: interval 5 and
    // factor 0.5 give 5000 / 500, a step of 10 with remainder 0.
    int64_t a = trunc64(x->interval * 1000.0);
    int64_t b = trunc64(f * 1000.0);
    // A factor below a thousandth truncates to 0: the time then stands still instead of
    // dividing by zero.
    x->step = b ? static_cast<double>(a / b) : 0;
    x->remainder = b ? static_cast<double>(a % b) : 0;
    x->accum = 0;
    x->factor = f;
}

void setrate(t_setclock *x, double n) {
    double elapsed = n - x->lasttime;
    // Two inputs at the same moment, or a clock that went back, would otherwise divide by zero or
    // reverse the step.
    if (elapsed <= 0) elapsed = 1;
    // The step is the time gained per update, in 1024ths. An input of 100 that came 250 after the
    // last one, with interval 5, gives 100 * 5 * 1024 / 250 = 2048, or 2 per update; the 50
    // updates in the next 250 then cover the 100.
    x->step = x->lastinput * x->interval * 1024.0 / elapsed;
    x->accum = x->time * 1024.0;
    x->lasttime = n;
}

void unlink_clock(t_setclock *x, t_clock *c) {
    // Walking the links rather than the clocks lets the head be removed like any other entry; a
    // clock that is not in the list changes nothing.
    for (t_clock **p = &x->clocks; *p; p = &(*p)->next) {
        if (*p != c) continue;
        *p = c->next;
        c->next = nullptr;
        return;
    }
}

double advance(t_setclock *x, double t) {
    switch (x->mode) {
    case SETCLOCK_PASS:
        x->time = t;
        break;
    case SETCLOCK_EXT:
    case SETCLOCK_SMPTE: {
        double d = t - x->time;
        if (d < -500 || d > 500)
            for (t_clock *c = x->clocks; c; c = c->next) c->base = d;
        x->time = t;
        break;
    }
    case SETCLOCK_INTERP: {
        x->accum += x->step;
        double r = x->accum / 1024.0;
        // Interpolation stops one short of the end of the current stretch, so a late input makes
        // the time wait. With basetime 1000 and an input of 100 it holds at 1099 until the next
        // input.
        double c = x->basetime + x->lastinput - 1;
        x->time = r < c ? r : c;
        break;
    }
    case SETCLOCK_MUL:
        x->accum += x->remainder;
        if (x->accum > 1000) {
            x->accum -= 1000;
            x->time += x->step + 1;
        } else {
            x->time += x->step;
        }
        x->lasttime = t;
        break;
    default:
        break;
    }
    return x->time;
}

void fire(t_setclock *x, double upto) {
    double remembered = std::trunc(x->time);
    while (x->clocks && std::trunc(x->clocks->base) <= upto) {
        t_clock *c = x->clocks;
        // While a clock's function runs, the time reads as that clock's own due time, so a new
        // delay counts from there without drift. In an update up to 15, a clock due at 10 that
        // sets itself 4 ahead lands on 14 and fires again in this same loop.
        x->time = c->base;
        // The clock leaves the list and is marked unset before its function runs, so the function
        // can set it again; the loop then reads the head afresh, because the list may have
        // changed.
        x->clocks = c->next;
        c->next = nullptr;
        c->state = kClockUnset;
        if (c->fun) reinterpret_cast<t_clock_timefun>(c->fun)(c->arg, c->base);
    }
    x->time = remembered;
}

void update(t_setclock *x) {
    double t = setclock_fgettime(x);
    fire(x, advance(x, t));
    // Pass and add move by messages alone. The modes above them set the update clock again for the
    // whole part of the interval, so 7.9 waits 7, measured in the followed setclock's time or,
    // without one, the scheduler's.
    if (x->mode > SETCLOCK_ADD) setclock_fdelay(x->followed, x->updateclock, std::trunc(x->interval));
}

void update_clockfun(void *arg) { update(static_cast<t_setclock *>(arg)); }

void rearm(t_setclock *x) { setclock_fdelay(x->followed, x->updateclock, 0); }

// Turns a setclock into the holder of its name, either on creation or when it takes over from a
// freed one. The update clock must exist before rearm uses it. Interp is not started here: its
// first number gives it a rate and sets it going.
void activate(t_setclock *x) {
    x->updateclock = clock_new(x, update_clockfun);
    x->name->thing = x;
    x->mode = mode_fromsym(x->modesym);
    switch (x->mode) {
    case SETCLOCK_EXT:
    case SETCLOCK_SMPTE:
        x->time = x->lasttime = 0;
        break;
    case SETCLOCK_MUL:
        x->time = x->lasttime = current_time();
        setfactor(x, x->factor);
        break;
    default:
        break;
    }
    if (x->mode == SETCLOCK_EXT || x->mode == SETCLOCK_MUL || x->mode == SETCLOCK_SMPTE) rearm(x);
}

void link_global(t_setclock *x) {
    x->next = g_setclocks;
    g_setclocks = x;
}

void unlink_global(t_setclock *x) {
    for (t_setclock **p = &g_setclocks; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            return;
        }
}

// Re-homes the followers of a freed setclock: the first takes over the name, the others follow
// it. Answers whether one took over.
bool handover(t_setclock *x) {
    t_setclock *heir = nullptr;
    // The list runs newest first, so the heir is the newest follower. As it is the first one met,
    // the remaining followers can be pointed at it in the same pass.
    for (t_setclock *s = g_setclocks; s; s = s->next) {
        if (s == x || s->master != x) continue;
        if (!heir) {
            heir = s;
            s->master = nullptr;
            activate(s);
        } else {
            s->master = heir;
        }
    }
    return heir != nullptr;
}

// ---- messages ----

void setclock_float(t_setclock *x, double n) {
    x = root(x);
    switch (x->mode) {
    case SETCLOCK_MUL:
        if (n != 0) setfactor(x, n);
        rearm(x);
        break;
    case SETCLOCK_PASS:
        x->time = n;
        update(x);
        break;
    case SETCLOCK_ADD:
        x->time += n;
        update(x);
        break;
    case SETCLOCK_INTERP: {
        // Each number closes the stretch begun by the one before it: the time jumps to that
        // stretch's end, the clocks up to there fire, and the new stretch starts one later. With
        // basetime 1000 and a last input of 100, clocks up to 1099 fire and the new basetime is
        // 1100. The old lastinput must be used before n replaces it, and setrate needs the new
        // one.
        double c = x->lastinput + x->basetime - 1;
        x->time = c;
        fire(x, c);
        x->time = x->time + 1;
        x->lastinput = n;
        setrate(x, setclock_fgettime(x));
        x->basetime = x->time;
        rearm(x);
        break;
    }
    default:
        break;
    }
}

void setclock_int(t_setclock *x, long n) { setclock_float(x, static_cast<double>(n)); }

void setclock_ft1(t_setclock *x, double n) {
    x = root(x);
    x->interval = n < 0.001 ? 0.001 : (n > 50000 ? 50000 : n);
    // The mul step is derived from the interval and would go stale; interp derives its step anew
    // at its next number.
    if (x->mode == SETCLOCK_MUL) setfactor(x, x->factor);
}

void setclock_set(t_setclock *x, double n) {
    x = root(x);
    if (x->mode == SETCLOCK_PASS || x->mode == SETCLOCK_ADD)
        x->time = n;
    else
        x->time += n;
    update(x);
}

void setclock_bang(t_setclock *x) {
    // The time comes from the holder of the name but leaves by this object's own outlet. One link
    // is enough, because masters are set to a holder, whose own master is null.
    t_setclock *src = x->master ? x->master : x;
    if (src->mode != SETCLOCK_NONE) outlet_float(static_cast<t_outlet *>(x->outlet), src->time);
}

void setclock_clock(t_setclock *x, t_symbol *s) {
    if (x->mode == SETCLOCK_NONE) return;
    t_setclock *source = nullptr;
    if (s && s != gensym("")) {
        if (!is_setclock(s->thing)) {
            object_error(&x->header, "%s not a setclock", s->name);
            return;
        }
        source = static_cast<t_setclock *>(s->thing);
    }
    // The old source is kept because the update clock can be taken out only through the setclock
    // whose list holds it.
    t_setclock *old = x->followed;
    x->followed = source;
    if (x->mode > SETCLOCK_ADD) {
        setclock_unset(old, x->updateclock);
        setclock_fdelay(source, x->updateclock, 0);
    }
}

void setclock_reset(t_setclock *x, double n) {
    x = root(x);
    if (x->mode != SETCLOCK_INTERP) return;
    x->accum = x->basetime = x->time = x->lasttime = n;
}

void setclock_dblclick(t_setclock *x) {
    post("setclock %s at %.4f:", x->name ? x->name->name : "", x->time);
    long n = 0;
    for (t_clock *c = x->clocks; c; c = c->next, ++n) {
        const char *owner = object_isalive_valid(c->arg) ? object_classname(c->arg)->name : "";
        post(" %ld time %.4f fun %lx owner %s", n, c->base,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c->fun)), owner);
    }
}

void setclock_assist(t_setclock *, void *, long msg, long arg, char *dst) {
    if (!dst) return;
    const char *text = "";
    if (msg == 1)
        text = arg == 0 ? " Time Values or Adjustments" : " Time Update Interval";
    else if (msg == 2)
        text = " Current Time of Clock (bang Message)";
    std::snprintf(dst, 256, "%s", text);
}

void setclock_free(t_setclock *x) {
    // These clocks belong to others and are not freed. Marking them unset keeps a later unset or
    // delay from reaching into this setclock's memory.
    for (t_clock *c = x->clocks; c;) {
        t_clock *next = c->next;
        c->next = nullptr;
        c->state = kClockUnset;
        c = next;
    }
    x->clocks = nullptr;
    if (x->updateclock) {
        setclock_unset(x->followed, x->updateclock);
        freeobject(x->updateclock);
        x->updateclock = nullptr;
    }
    bool taken_over = handover(x);
    // The name is cleared only by a holder without an heir: a follower must leave it to its
    // master, and an heir has already put itself there in activate.
    if (!taken_over && !x->master && x->name && x->name->thing == x) x->name->thing = nullptr;
    unlink_global(x);
}

void setclock_initclass(void *) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym("setclock");
    c->filename = c->name;
    c->freefun = reinterpret_cast<t_method>(setclock_free);
    c->size = sizeof(t_setclock);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    oldclass_addmess(reinterpret_cast<t_method>(setclock_float), gensym("float"), A_FLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_int), gensym("int"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_ft1), gensym("ft1"), A_FLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_set), gensym("set"), A_FLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_bang), gensym("bang"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_clock), gensym("clock"), A_DEFSYM, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_reset), gensym("reset"), A_DEFFLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_dblclick), gensym("dblclick"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_assist), gensym("assist"), A_CANT, 0);
    // A_CANT keeps these from being sent as typed messages, since they take a clock pointer.
    oldclass_addmess(reinterpret_cast<t_method>(setclock_delay), gensym("delay"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_fdelay), gensym("fdelay"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(setclock_unset), gensym("unset"), A_CANT, 0);
}

double atom_number(const t_atom &a, bool *ok) {
    *ok = true;
    if (a.a_type == A_FLOAT) return a.a_w.w_float;
    if (a.a_type == A_LONG) return a.a_w.w_long;
    *ok = false;
    return 0;
}

void *setclock_new(t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_SYM) {
        object_error(static_cast<t_object *>(gensym("#B")->thing), "setclock: bad arguments");
        return nullptr;
    }
    t_symbol *name = av[0].a_w.w_sym;
    t_symbol *modesym = (ac > 1 && av[1].a_type == A_SYM) ? av[1].a_w.w_sym : gensym("");
    double factor = 1;
    if (ac > 2) {
        // A whole number typed in a box is a long; it is as good a factor as a float.
        bool ok = false;
        double f = atom_number(av[2], &ok);
        if (ok) factor = f;
    }
    if (factor == 0) factor = 1;

    auto *x = static_cast<t_setclock *>(oldclass_newobject(&g_handle, reinterpret_cast<t_method>(setclock_initclass)));
    if (!x) return nullptr;
    x->updateclock = nullptr;
    x->clocks = nullptr;
    x->name = name;
    x->mode = SETCLOCK_NONE;
    x->time = x->lasttime = x->step = x->remainder = x->accum = x->lastinput = x->basetime = 0;
    x->factor = factor;
    x->interval = 5;
    x->followed = nullptr;
    x->next = nullptr;
    x->master = nullptr;
    x->modesym = modesym;
    floatin(&x->header, 1);
    x->outlet = floatout(&x->header);

    // A name already held by a setclock makes this one a follower: it stays in mode none without
    // an update clock, but keeps its mode symbol and factor for activate to use if it takes over.
    // If something else holds the name, the object is still returned, in mode none and outside the
    // global list.
    if (name->thing) {
        if (is_setclock(name->thing)) {
            x->master = static_cast<t_setclock *>(name->thing);
            link_global(x);
        } else {
            object_error(&x->header, "%s in use", name->name);
        }
        return x;
    }
    activate(x);
    link_global(x);
    return x;
}

}  // namespace

void setclock_register() {
    objmaker_addconstructor(gensym("setclock"), reinterpret_cast<t_method>(setclock_new), "\x08");
}

double setclock_exttime() { return g_exttime; }
double setclock_smptetime() { return g_smptetime; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void setclock_delay(t_setclock *x, t_clock *c, t_atom_long delay) { setclock_fdelay(x, c, delay); }

RUX_API void setclock_fdelay(t_setclock *x, t_clock *c, double delay) {
    if (!c) return;
    if (!x) {
        clock_fdelay(c, delay);
        return;
    }
    // The state of a clock in a setclock's list is that setclock's address. Taking the clock out
    // first keeps it from being linked twice.
    if (c->state != kClockUnset) setclock_unset(reinterpret_cast<t_setclock *>(c->state), c);
    double t = x->time + delay;
    c->base = t;
    c->state = reinterpret_cast<intptr_t>(x);
    // The new clock goes behind those of equal time, so clocks due together fire in the order they
    // were set: a third clock at 20 follows the two already there.
    t_clock **p = &x->clocks;
    while (*p && (*p)->base <= t) p = &(*p)->next;
    c->next = *p;
    *p = c;
}

RUX_API void setclock_unset(t_setclock *x, t_clock *c) {
    if (!c) return;
    if (x && c->state == reinterpret_cast<intptr_t>(x)) {
        unlink_clock(x, c);
        c->state = kClockUnset;
    } else if (!x && c->state == kClockInScheduler) {
        clock_unset(c);
    }
}

// Gives the source time that update hands to advance, which is not always x->time: in interp it is
// the running clock against which setrate measures the gap between inputs.
RUX_API double setclock_fgettime(t_setclock *x) {
    if (!x) return current_time();
    switch (x->mode) {
    case SETCLOCK_EXT:
        return g_exttime;
    case SETCLOCK_INTERP:
        return rux_clock_gettime();
    case SETCLOCK_SMPTE:
        return g_smptetime;
    default:
        return x->time;
    }
}

RUX_API void setclock_getftime(t_setclock *x, double *time) {
    if (time) *time = setclock_fgettime(x);
}

RUX_API t_atom_long setclock_gettime(t_setclock *x) { return sched_trunc32(setclock_fgettime(x)); }

}  // extern "C"
