// The attributes that time values give their owners' classes: the time attribute itself and
// "lookahead", "defer", "transport" and "eventlist".
#include <cstddef>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "itm.h"
#include "timevalue.h"

namespace rux {

namespace {

template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

// The key under which add_extra records the name of the time attribute that an extra attribute
// serves.
t_symbol *sym_timeobj() {
    static t_symbol *const s = gensym("timeobj");
    return s;
}

t_symbol *attr_name(t_object *attr) {
    return attr ? static_cast<t_symbol *>(object_method(attr, itm_syms().getname)) : nullptr;
}

// The time value an extra attribute belongs to: the one named by its "timeobj".
t_timeobject *value_of_extra(t_object *owner, t_object *attr) {
    if (!owner || !attr) return nullptr;
    // "lookahead" is the same name whatever the value is called, so the link is read from the
    // attribute itself. With "timeobj" set to "interval", the value registered as "interval" is
    // used.
    t_symbol *name = object_attr_getsym(attr, sym_timeobj());
    return name ? time_getnamed(owner, name) : nullptr;
}

// Gives a getter room for its single result; the getter must stop if this fails, since *av may not
// be usable then.
t_rux_err one_atom(long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    char alloc = 0;
    t_rux_err err = atom_alloc(ac, av, &alloc);
    if (err == RUX_ERR_NONE) *ac = 1;
    return err;
}

t_rux_err lookahead_get(t_object *owner, t_object *attr, long *ac, t_atom **av) {
    t_rux_err err = one_atom(ac, av);
    if (err != RUX_ERR_NONE) return err;
    t_timeobject *x = value_of_extra(owner, attr);
    // The sign is turned back for reading, and an owner without the value reads 0.
    atom_setfloat(*av, x ? -x->lookahead : 0.0);
    return RUX_ERR_NONE;
}

t_rux_err lookahead_set(t_object *owner, t_object *attr, long ac, t_atom *av) {
    t_timeobject *x = value_of_extra(owner, attr);
    if (!x || ac < 1 || !av) return RUX_ERR_GENERIC;
    // Stored negated: setting 20 keeps -20, and lookahead_get returns 20 again. Code using the
    // field directly has to expect the negative form.
    x->lookahead = -atom_getfloat(av);
    return RUX_ERR_NONE;
}

t_rux_err defer_get(t_object *owner, t_object *attr, long *ac, t_atom **av) {
    t_rux_err err = one_atom(ac, av);
    if (err != RUX_ERR_NONE) return err;
    t_timeobject *x = value_of_extra(owner, attr);
    atom_setlong(*av, x ? x->deferflag : 0);
    return RUX_ERR_NONE;
}

t_rux_err defer_set(t_object *owner, t_object *attr, long ac, t_atom *av) {
    t_timeobject *x = value_of_extra(owner, attr);
    if (!x || ac < 1 || !av) return RUX_ERR_GENERIC;
    // Any nonzero number is stored as 1, so the field holds just 0 or 1.
    x->deferflag = atom_getlong(av) ? 1 : 0;
    return RUX_ERR_NONE;
}

t_rux_err eventlist_get(t_object *owner, t_object *attr, long *ac, t_atom **av) {
    t_rux_err err = one_atom(ac, av);
    if (err != RUX_ERR_NONE) return err;
    t_timeobject *x = value_of_extra(owner, attr);
    atom_setsym(*av, x && x->eventlist ? x->eventlist : itm_syms().empty);
    return RUX_ERR_NONE;
}

t_rux_err eventlist_set(t_object *owner, t_object *attr, long ac, t_atom *av) {
    t_timeobject *x = value_of_extra(owner, attr);
    if (!x) return RUX_ERR_GENERIC;
    // An empty list or a first atom that is not a symbol clears the event list and is not an
    // error.
    x->eventlist = (ac > 0 && av && av[0].a_type == A_SYM) ? av[0].a_w.w_sym : itm_syms().empty;
    return RUX_ERR_NONE;
}

t_rux_err transport_get(t_object *owner, t_object *, long *ac, t_atom **av) {
    t_rux_err err = one_atom(ac, av);
    if (err != RUX_ERR_NONE) return err;
    // Reading does not make an interface; an owner without one reports the empty symbol.
    t_timeinterface *i = time_interface(owner, false);
    t_symbol *name = itm_syms().empty;
    // The master is reported by the default name, other transports by their own.
    if (i && i->transport) name = i->transport == itm_getglobal() ? itm_syms().dflt : itm_name(i->transport);
    atom_setsym(*av, name);
    return RUX_ERR_NONE;
}

// Moves every time value of the owner to the new transport and asks the owner to schedule it
// again.
void *move_value(t_hashtab_entry *e, void *arg) {
    // Called by transport_set for each entry of the table. It only unsets the event and moves the
    // listener; the rescheduling follows in transport_set once all values have been moved.
    auto *x = reinterpret_cast<t_timeobject *>(e->value);
    auto *to = static_cast<t_itm *>(arg);
    if (!object_isalive_valid(x)) return nullptr;
    t_itm *from = x->iface ? x->iface->transport : nullptr;
    // The pending event belongs to the old transport, so it is taken off before the owner
    // schedules the value anew.
    if (x->event) itmclock_unset(x->event);
    if (x->attached) {
        // The listener follows the value to its new transport.
        if (from && object_isalive_valid(from)) object_detach_byptr(x, from);
        object_attach_byptr(x, to);
    }
    return nullptr;
}

t_rux_err transport_set(t_object *owner, t_object *, long ac, t_atom *av) {
    if (!owner) return RUX_ERR_GENERIC;
    // Anything but a symbol, and also an empty list, is looked up as the empty name.
    t_symbol *name = (ac > 0 && av && av[0].a_type == A_SYM) ? av[0].a_w.w_sym : itm_syms().empty;
    t_itm *to = itm_getnamed(name, 1);
    if (!to) return RUX_ERR_GENERIC;
    t_timeinterface *i = time_interface(owner, false);
    // A new interface comes with the master transport and no values, so changing the transport and
    // its reference is enough; there is nothing to move or reschedule.
    if (!i) {
        i = time_interface(owner, true);
        if (!i) return RUX_ERR_GENERIC;
        if (i->transport != to) {
            if (i->transport) itm_dereference(i->transport);
            itm_reference(to);
            i->transport = to;
        }
        return RUX_ERR_NONE;
    }
    // Setting the same transport again must not disturb events that are already scheduled.
    if (i->transport == to) return RUX_ERR_NONE;
    if (i->transport) itm_dereference(i->transport);
    // This has to run before i->transport changes, because move_value reads the old transport
    // through the value's interface in order to detach from it.
    hashtab_funall(i->values, m(move_value), to);
    i->transport = to;
    // Each value is scheduled again by its owner, now on the new transport.
    static t_symbol *const reschedule = gensym("reschedule");
    long n = 0;
    t_symbol **keys = nullptr;
    // The owner is called only after i->transport is the new one, so that time_transport gives the
    // right transport while it reschedules.
    if (hashtab_getkeys(i->values, &n, &keys) == RUX_ERR_NONE) {
        for (long k = 0; k < n; ++k) {
            t_object *v = nullptr;
            // Each key is looked up again at its turn, so a value removed during an earlier
            // reschedule call is passed over.
            if (hashtab_lookup(i->values, keys[k], &v) == RUX_ERR_NONE && v) {
                t_method f = object_getmethod(owner, reschedule);
                // The value goes along as the argument, so an owner with several values knows
                // which one to schedule. Without a "reschedule" method the events stay unset.
                if (f && f != nothing_method()) f(owner, v);
            }
        }
        // The array of keys belongs to the caller of hashtab_getkeys; the values do not.
        if (keys) sysmem_freeptr(keys);
    }
    // The reference the interface holds to its new transport, matching the one given back for the
    // old.
    itm_reference(to);
    return RUX_ERR_NONE;
}

// Attaches a symbol to an attribute of the class as a further attribute of its own, such as its
// label or style.
void add_meta_sym(t_class *c, const char *attrname, const char *meta, const char *value) {
    t_atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attrname, meta, gensym("symbol"), 0, 1, &a);
}

void add_extra(t_class *c, const char *name, const char *type, const char *label, t_method get, t_method set,
               const char *timeobj) {
    // If the attribute cannot be added, its label and link are not set either.
    if (class_addattr(c, attribute_new(name, gensym(type), 0, get, set)) != RUX_ERR_NONE) return;
    add_meta_sym(c, name, "label", label);
    // This link is what value_of_extra follows; without it the getters return their defaults and
    // the setters fail.
    add_meta_sym(c, name, "timeobj", timeobj);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// attrname must be the name the owner later passes to time_new, because time_attr_get and
// time_attr_set look the value up by the attribute's name.
RUX_API void class_time_addattr(t_class *c, const char *attrname, const char *attrlabel, long flags) {
    if (!c || !attrname || !*attrname) return;
    if (class_addattr(c, attribute_new(attrname, gensym("atom"), 0, m(time_attr_get), m(time_attr_set))) !=
        RUX_ERR_NONE)
        return;
    add_meta_sym(c, attrname, "style", "time");
    if (attrlabel) add_meta_sym(c, attrname, "label", attrlabel);
    const char *units = "ms hh:mm:ss ticks bars.beats.units notevalues hz samples";
    // The ticks-only flag is tested first and wins if both restrictions are given. The list only
    // describes the attribute; nothing here limits what can be set.
    if (flags & TIME_FLAGS_TICKSONLY) units = "ticks bars.beats.units notevalues";
    else if (flags & TIME_FLAGS_FIXEDONLY) units = "ms hh:mm:ss hz samples";
    add_meta_sym(c, attrname, "units", units);
    // The optional attributes have fixed names, and each is added only if its flag is given.
    if (flags & TIME_FLAGS_LOOKAHEAD) {
        add_extra(c, "lookahead", "float64", "Lookahead", m(lookahead_get), m(lookahead_set), attrname);
        t_atom one;
        atom_setsym(&one, gensym("1"));
        class_attr_addattr_atoms(c, "lookahead", "invisible", gensym("symbol"), 0, 1, &one);
    }
    if (flags & TIME_FLAGS_TICK) {
        add_extra(c, "defer", "long", "Defer", m(defer_get), m(defer_set), attrname);
        add_meta_sym(c, "defer", "style", "onoff");
    }
    if (flags & TIME_FLAGS_TRANSPORT)
        add_extra(c, "transport", "symbol", "Transport", m(transport_get), m(transport_set), attrname);
    if (flags & TIME_FLAGS_EVENTLIST)
        add_extra(c, "eventlist", "symbol", "Event List", m(eventlist_get), m(eventlist_set), attrname);
}

RUX_API t_rux_err time_attr_get(t_object *owner, t_object *attr, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    t_timeobject *x = time_getnamed(owner, attr_name(attr));
    if (!x) return RUX_ERR_GENERIC;
    // The stored time is written in the unit it was last set with, and the value's flags go along
    // to choose between position and length and to leave out the unit name.
    return itm_format(time_transport(x), x->ms, x->ticks, x->flags, x->unit, ac, av);
}

RUX_API t_rux_err time_attr_set(t_object *owner, t_object *attr, long ac, t_atom *av) {
    t_timeobject *x = time_getnamed(owner, attr_name(attr));
    if (!x) return RUX_ERR_GENERIC;
    // There is no selector here, so the atoms alone make up the value. time_setvalue also does the
    // rescheduling and the listener update.
    time_setvalue(x, nullptr, ac, av);
    return RUX_ERR_NONE;
}

}  // extern "C"
