// Time values: the classes "time" and "itm_interface", construction and freeing, values,
// listening and retiming.
#include "timevalue.h"

#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "itm.h"

namespace rux {

namespace {

// Both stay null until time_makeclasses has run; before that, time_new and time_interface cannot
// make anything and return null.
t_class *g_time_class = nullptr;
t_class *g_iface_class = nullptr;

// The most atoms a value may have, its selector included.
constexpr long kMaxValueAtoms = 63;

template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

t_symbol *sym_time() {
    static t_symbol *const s = gensym("time");
    return s;
}

// The object is checked for being alive before its class is read, as the pointer may outlast the
// interface.
bool iface_alive(t_timeinterface *i) { return i && object_isalive_valid(i) && object_class_of(i) == g_iface_class; }

void iface_free(t_timeinterface *i) {
    // The table is null when time_interface frees an interface whose table could not be made.
    if (i->values) {
        long n = 0;
        t_symbol **keys = nullptr;
        // The values are gathered first because freeing them comes after the table is gone.
        std::vector<t_timeobject *> left;
        if (hashtab_getkeys(i->values, &n, &keys) == RUX_ERR_NONE) {
            for (long k = 0; k < n; ++k) {
                t_object *v = nullptr;
                if (hashtab_lookup(i->values, keys[k], &v) == RUX_ERR_NONE && v)
                    left.push_back(reinterpret_cast<t_timeobject *>(v));
            }
            if (keys) sysmem_freeptr(keys);
        }
        hashtab_chuck(i->values);
        i->values = nullptr;
        // Values the owner still held go with it.
        for (t_timeobject *v : left) {
            if (!object_isalive_valid(v)) continue;
            // The listener is detached here, since time_free can no longer reach the transport
            // once iface is null. The null iface also keeps time_free from looking into the
            // discarded table.
            if (v->attached && i->transport && object_isalive_valid(i->transport)) object_detach_byptr(v, i->transport);
            v->attached = 0;
            v->iface = nullptr;
            freeobject(v);
        }
    }
    // Released after the loop, which still detaches listeners from this transport.
    if (i->transport) itm_dereference(i->transport);
    i->transport = nullptr;
}

// Whether the owner lets a new value be scheduled.
bool can_schedule(t_timeobject *x) {
    // The owner is asked only if the value carries this flag. An owner without a "canschedule"
    // method agrees, and a null result from the method refuses.
    if (!(x->flags & TIME_FLAGS_CHECKSCHEDULE)) return true;
    static t_symbol *const canschedule = gensym("canschedule");
    t_method f = object_getmethod(x->owner, canschedule);
    if (!f || f == nothing_method()) return true;
    return f(x->owner, x->attrname) != nullptr;
}

void *time_notify(t_timeobject *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    const ItmSyms &s = itm_syms();
    // Only the transport the value currently belongs to is heard; messages from other senders are
    // ignored.
    if (!x->iface || sender != x->iface->transport) return nullptr;
    if (msg == s.attr_modified) {
        // A new tempo changes the length in ms of a tick-based value, so the owner's listening
        // attribute is written again. A new time signature changes the ticks instead, which
        // time_retime works out.
        if (data && static_cast<t_symbol *>(object_method(data, s.getname)) == s.tempo) time_updatelistener(x);
    } else if (msg == s.timesigchanged) {
        time_retime(reinterpret_cast<t_object *>(x));
    }
    return nullptr;
}

// Position a before position b (bars, then beats, then units).
bool bbu_before(const t_itm_bbu &a, t_atom_long bars, t_atom_long beats, double units) {
    if (a.bars != bars) return a.bars < bars;
    if (a.beats != beats) return a.beats < beats;
    return a.units < units;
}

}  // namespace

void time_makeclasses() {
    // Each class is made once, so further calls do nothing. If the first class cannot be made, the
    // second is not tried, and a later call starts with the first again.
    if (!g_time_class) {
        t_class *c = class_new("time", nullptr, m(time_free), static_cast<long>(sizeof(t_timeobject)), nullptr, 0);
        if (!c) return;
        class_addmethod(c, m(time_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_time_class = c;
    }
    if (!g_iface_class) {
        t_class *c = class_new("itm_interface", nullptr, m(iface_free), static_cast<long>(sizeof(t_timeinterface)),
                               nullptr, 0);
        if (!c) return;
        class_register(gensym("nobox"), c);
        g_iface_class = c;
    }
}

t_timeinterface *time_interface(t_object *owner, bool make) {
    if (!owner) return nullptr;
    t_object *found = nullptr;
    // An interface already stored with the owner is used as it is. If that entry is no longer
    // alive the answer is null, even with make set.
    if (object_obex_lookup(owner, sym_time(), &found) == RUX_ERR_NONE && found) {
        auto *i = reinterpret_cast<t_timeinterface *>(found);
        return iface_alive(i) ? i : nullptr;
    }
    if (!make || !g_iface_class) return nullptr;
    auto *i = static_cast<t_timeinterface *>(object_alloc(g_iface_class));
    if (!i) return nullptr;
    i->values = hashtab_new(0);
    if (!i->values) {
        freeobject(i);
        return nullptr;
    }
    // The table only refers to the values and does not own them; iface_free frees those that are
    // left.
    hashtab_flags(i->values, ITEM_FLAG_REFERENCE);
    i->transport = itm_getglobal();
    // The interface holds one reference to its transport, which iface_free or a change of
    // transport gives back.
    if (i->transport) itm_reference(i->transport);
    object_obex_store(owner, sym_time(), reinterpret_cast<t_object *>(i));
    return i;
}

t_itm *time_transport(t_timeobject *x) {
    if (x && x->iface && x->iface->transport) return x->iface->transport;
    return itm_getglobal();
}

void time_updatelistener(t_timeobject *x) {
    // The attribute gets the length in ms at the current tempo, whatever unit the value was given
    // in.
    if (x && x->listening) object_attr_setfloat(x->owner, x->listening, static_cast<t_atom_float>(time_getms(x)));
}

void time_retime(t_object *timeobj) {
    auto *x = reinterpret_cast<t_timeobject *>(timeobj);
    if (!object_isalive_valid(x) || object_class_of(x) != g_time_class) return;
    // Only a value last given as bars, beats and units depends on the time signature; its bbu
    // record is the source for the new ticks.
    if (!(x->flags & TIME_FLAGS_BBUSOURCE)) return;
    t_itm *tr = time_transport(x);
    t_atom_long bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits(tr, itm_getticks(tr), &bars, &beats, &units, 1);
    // A value that lies before the transport's current position keeps its old ticks. With the
    // transport at 5.1.0, a value of 3.1.0 is left alone and 7.1.0 is recomputed.
    if (bbu_before(x->bbu, bars, beats, units)) return;
    double ticks = 0;
    // The result follows the new signature: a length of two bars is 3840 ticks in 4/4 but 2880 in
    // 3/4, at 480 ticks per beat.
    itm_barbeatunitstoticks(tr, x->bbu.bars, x->bbu.beats, x->bbu.units, &ticks,
                            (x->flags & TIME_FLAGS_POSITION) ? 1 : 0);
    x->ticks = ticks;
    x->ms = 60000.0 / itm_tempo_of(tr) * ticks / 480.0;
    // A fixed value only refreshes the owner's listening attribute. A permanent tick-based one is
    // scheduled again with its new ticks, if the owner allows it; others wait until they are next
    // scheduled.
    if (x->flags & TIME_FLAGS_FIXED) {
        time_updatelistener(x);
    } else if (x->flags & TIME_FLAGS_PERMANENT) {
        if (can_schedule(x)) time_schedule(x, nullptr);
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

// Makes a value and enters it in the owner's interface under attrname, which is how the attribute
// getters and setters find it. A value not freed earlier is freed with the interface.
RUX_API t_timeobject *time_new(t_object *owner, t_symbol *attrname, t_method fun, long flags) {
    if (!owner || !attrname || !g_time_class) return nullptr;
    t_timeinterface *iface = time_interface(owner, true);
    if (!iface) return nullptr;
    auto *x = static_cast<t_timeobject *>(object_alloc(g_time_class));
    if (!x) return nullptr;
    const ItmSyms &s = itm_syms();
    x->ticks = 0;
    x->ms = 0;
    x->lookahead = 0;
    x->unit = (flags & TIME_FLAGS_TICKSONLY) ? s.ticks : s.ms;
    x->attrname = attrname;
    x->flags = static_cast<int32_t>(flags);
    x->owner = owner;
    x->fun = fun;
    x->eventlist = s.empty;
    x->listening = nullptr;
    x->nexttime = 0;
    x->quantize = nullptr;
    x->deferflag = x->attached = x->pending = 0;
    x->bbu = t_itm_bbu{0, 0, 0};
    x->setclockname = s.empty;
    x->iface = iface;
    if (flags & TIME_FLAGS_USECLOCK) {
        bool tick = (flags & TIME_FLAGS_TICK) != 0;
        // With TIME_FLAGS_TICK the clock and the event call time_tick with the value itself;
        // otherwise they call the owner's function with the owner. The function and its argument
        // have to be chosen together.
        void *arg = tick ? static_cast<void *>(x) : static_cast<void *>(owner);
        t_method f = tick ? m(time_tick) : fun;
        x->clock = clock_new(arg, reinterpret_cast<t_clock_fun>(f));
        x->event = itmclock_new(static_cast<t_object *>(arg), reinterpret_cast<t_object *>(x), f, nullptr,
                                (flags & TIME_FLAGS_PERMANENT) ? 1 : 0);
        if (!x->clock || !x->event) {
            // time_free runs on this half-built value, so all fields it reads are set above. The
            // value is not in the table yet, and another one of the same name stays there.
            freeobject(x);
            return nullptr;
        }
    }
    // Stored last, so the table does not hold a value whose clock or event could not be made.
    hashtab_store(iface->values, attrname, reinterpret_cast<t_object *>(x));
    return x;
}

RUX_API t_timeobject *time_getnamed(t_object *owner, t_symbol *attrname) {
    // A lookup does not make an interface; an owner that has none simply has no value by that
    // name.
    t_timeinterface *iface = time_interface(owner, false);
    if (!iface || !attrname) return nullptr;
    t_object *found = nullptr;
    if (hashtab_lookup(iface->values, attrname, &found) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_timeobject *>(found);
}

RUX_API void time_free(t_timeobject *x) {
    if (!x) return;
    if (iface_alive(x->iface) && x->iface->values) {
        t_object *found = nullptr;
        // The entry is removed only if it is this very value, since another value may stand under
        // the same name.
        if (hashtab_lookup(x->iface->values, x->attrname, &found) == RUX_ERR_NONE &&
            found == reinterpret_cast<t_object *>(x))
            hashtab_chuckkey(x->iface->values, x->attrname);
    }
    t_itm *tr = x->iface ? x->iface->transport : nullptr;
    // The transport must not go on notifying a freed value, so a listener is detached before the
    // rest is let go.
    if (x->attached && tr && object_isalive_valid(tr)) object_detach_byptr(x, tr);
    x->attached = 0;
    x->iface = nullptr;
    if (x->clock) freeobject(x->clock);
    if (x->event) freeobject(x->event);
    x->clock = nullptr;
    x->event = nullptr;
}

RUX_API void time_parsevalue(t_timeobject *x, long ac, t_atom *av) {
    if (!x) return;
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu{0, 0, 0};
    char given = 0;
    // If nothing can be parsed, as with an empty list, the value keeps its old time, unit and
    // flags.
    if (itm_parse(time_transport(x), ac, av, x->flags, &ticks, &ms, &unit, &bbu, &given) != RUX_ERR_NONE) return;
    x->ticks = ticks;
    x->ms = ms;
    if (unit) x->unit = unit;
    // After another form the old record stays but TIME_FLAGS_BBUSOURCE is cleared, so time_retime
    // does not use it.
    if (given) x->bbu = bbu;
    // The flag follows the unit just stored, and time_getms relies on it to choose between the
    // stored ms and the ticks.
    if (itm_isunitfixed(x->unit)) x->flags |= TIME_FLAGS_FIXED;
    else x->flags &= ~TIME_FLAGS_FIXED;
    if (given) x->flags |= TIME_FLAGS_BBUSOURCE;
    else x->flags &= ~TIME_FLAGS_BBUSOURCE;
}

RUX_API void time_setvalue(t_timeobject *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return;
    // A negative count or a missing array is treated as an empty list, which leaves the time as it
    // is.
    if (ac < 0 || (ac > 0 && !av)) ac = 0;
    // A selector other than "list" is itself part of the value, such as a note name sent as a
    // message, and becomes the first atom.
    bool withselector = s && s != gensym("list");
    long total = ac + (withselector ? 1 : 0);
    // This check has to come before the copy, because the buffer below holds exactly
    // kMaxValueAtoms atoms. With a selector, 62 further atoms fit.
    if (total > kMaxValueAtoms) {
        object_error(x->owner, "%s: a time value takes at most %ld atoms, not %ld; value not changed",
                     x->attrname->name, kMaxValueAtoms, total);
        return;
    }
    t_atom buffer[kMaxValueAtoms];
    long n = 0;
    if (withselector) atom_setsym(buffer + n++, s);
    for (long i = 0; i < ac; ++i) buffer[n++] = av[i];
    time_parsevalue(x, n, buffer);
    // A permanent value is scheduled as soon as it is set. The listener is written afterwards, so
    // it shows the new time.
    if ((x->flags & TIME_FLAGS_PERMANENT) && can_schedule(x)) time_schedule(x, nullptr);
    if (x->listening) time_updatelistener(x);
}

RUX_API double time_getms(t_timeobject *x) {
    if (!x) return 0;
    if (x->flags & TIME_FLAGS_FIXED) return x->ms;
    // A tick-based value is worked out again at each call, because the stored ms belongs to the
    // tempo at parsing: 480 ticks are 500 ms at tempo 120 and 1000 ms at 60.
    return 60000.0 / itm_tempo_of(time_transport(x)) * x->ticks / 480.0;
}

RUX_API double time_getticks(t_timeobject *x) { return x ? x->ticks : 0; }

RUX_API long time_isfixedunit(t_timeobject *x) { return x && (x->flags & TIME_FLAGS_FIXED) ? 1 : 0; }

RUX_API void time_enable_attributes(t_timeobject *x) {
    if (!x) return;
    long fixed = time_isfixedunit(x);
    // Both attributes are disabled for a fixed unit and enabled for a tick-based one. The unit is
    // read only here, so call this again after it changes kind.
    object_attr_setdisabled(x->owner, gensym("quantize"), fixed);
    object_attr_setdisabled(x->owner, gensym("transport"), fixed);
}

// Unlike time_transport this does not fall back to the master; null means the value has no
// interface or the interface has no transport.
RUX_API t_itm *time_getitm(t_timeobject *x) { return x && x->iface ? x->iface->transport : nullptr; }

RUX_API void time_setclock(t_timeobject *x, t_symbol *name) {
    if (!x) return;
    void *previous = x->setclockname ? x->setclockname->thing : nullptr;
    // The symbol may by now be bound to nothing, to a freed object or to one of another class, so
    // all of this is checked before the clock is taken off its previous setclock.
    if (x->clock && object_isalive_valid(previous) && object_classname(previous) == gensym("setclock"))
        setclock_unset(static_cast<t_setclock *>(previous), x->clock);
    x->setclockname = name ? name : itm_syms().empty;
}

RUX_API void time_listen(t_timeobject *x, t_symbol *attrname, long flags) {
    if (!x || !attrname) return;
    t_itm *tr = time_getitm(x);
    if (!tr) return;
    // The name is stored before attaching, so time_updatelistener and later notifications know
    // which attribute to write.
    x->listening = attrname;
    if (!x->attached) {
        // With TIME_FLAGS_LISTENTICKS a fixed value is not attached, as tempo changes do not
        // affect it. The name is kept, so time_setvalue still updates the attribute.
        if ((flags & TIME_FLAGS_LISTENTICKS) && time_isfixedunit(x)) return;
        // The attached flag prevents a second attachment and tells time_free and move_value that
        // there is one to undo.
        if (object_attach_byptr(x, tr) == RUX_ERR_NONE) x->attached = 1;
    }
    time_updatelistener(x);
}

}  // extern "C"
