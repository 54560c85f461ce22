// The messages of the MIDI system object: numbering and enabling ports, ports made and deleted
// on request, messages forwarded to drivers, port descriptions, and the setup window.
#include <strings.h>

#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_patcher.h"
#include "midi_objects.h"
#include "sysmidi.h"
#include "tools/midisetup/midisetup.h"

namespace rux {

namespace {

// Handles the messages sent to the MIDI system object, working on its lists of drivers, input
// ports and output ports. Most handlers first load deferred drivers, then find a port by index or
// name and either change its record or pass the request to the driver that owns it. Here "innum"
// selects the inputs and any other symbol the outputs. Making and deleting ports is left to the
// drivers, and a port's removal is announced to patcher objects and to MIDI objects outside
// patchers. Handlers become reachable through the registration function near the end, whose
// argument types must match their signatures.
t_linklist *list_of(t_symbol *which) { return sysmidi_list(which == gensym("innum") ? 1 : 0); }

long driver_count(t_sysmidi *x) { return linklist_getsize(x->drivers); }

t_object *driver_at(t_sysmidi *x, long i) { return static_cast<t_object *>(linklist_getindex(x->drivers, i)); }

t_symbol *driver_name(t_object *driver) {
    t_symbol *s = driver ? reinterpret_cast<t_mididriver *>(driver)->name : nullptr;
    return s ? s : gensym("");
}

// Indexes count from 0; a negative one answers null without asking the list.
t_sysmidi_port *port_at(t_linklist *l, long index) {
    return index < 0 ? nullptr : static_cast<t_sysmidi_port *>(linklist_getindex(l, index));
}

// Compares symbols by pointer, so the name must match exactly, including case. The first match
// wins when two ports share a name.
t_sysmidi_port *port_named(t_linklist *l, t_symbol *name) {
    long n = linklist_getsize(l);
    for (long i = 0; i < n; ++i) {
        auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(l, i));
        if (p && p->name == name) return p;
    }
    return nullptr;
}

// Numbers ports by their place in the list, overwriting earlier letters and offsets. The third
// port (i = 2) gets abbrev 3, the letter c, and offset 32, the start of its own block of 16
// channels.
void autosetup_list(t_linklist *l) {
    long n = linklist_getsize(l);
    for (long i = 0; i < n; ++i)
        if (t_sysmidi_port *p = port_at(l, i)) {
            p->abbrev = static_cast<int16_t>(i + 1);
            p->offset = static_cast<int16_t>(i * 16);
        }
}

// Every message that reads or changes drivers or ports first loads the drivers deferred at
// start ("revert", "open", "pclose" and "driverselect" need none).
void *m_autosetup(t_sysmidi *x) {
    sysmidi_startpending();
    autosetup_list(x->inports);
    autosetup_list(x->outports);
    // Refreshes the setup window only if one is open; passing false keeps this from making one.
    if (t_object *window = sysmidi_setupwindow(false)) typedmess(window, gensym("set"), 0, nullptr);
    return nullptr;
}

void *m_revert(t_sysmidi *) {
    post("sysmidi: revert");
    return nullptr;
}

void *m_systemsetup(t_sysmidi *x) {
    sysmidi_startpending();
    t_symbol *sel = gensym("setupdialog");
    // Drivers without a "setupdialog" method are passed over, so the message is sent only where it
    // is understood.
    for (long i = 0; i < driver_count(x); ++i)
        if (t_object *d = driver_at(x, i); d && zgetfn(d, sel)) typedmess(d, sel, 0, nullptr);
    return nullptr;
}

void open_window(void *, t_symbol *, short, t_atom *) {
    if (t_object *window = sysmidi_setupwindow(true)) typedmess(window, gensym("front"), 0, nullptr);
}

void *m_open(t_sysmidi *x) {
    // The window is made and brought to the front from the deferred call, not inside this message.
    defer_low(x, open_window, nullptr, 0, nullptr);
    return nullptr;
}

void *m_pclose(t_sysmidi *x) {
    // Only the client registration is cleared; drivers, ports and the ring stay as they are.
    x->client[0] = x->client[1] = x->client[2] = 0;
    return nullptr;
}

// A letter is 0 (none) or 1 to 26, an offset 0 to 304 by 16: other values are refused rather
// than cut to 16 bits.
bool abbrev_ok(t_sysmidi *x, long value) {
    // Without this test 65537 would be cut to 1 by the 16-bit cast and silently become the letter
    // a.
    if (value >= 0 && value <= 26) return true;
    object_error(&x->ob, "abbrev %ld: not 0 to 26", value);
    return false;
}

bool offset_ok(t_sysmidi *x, long value) {
    // 304 is 19 x 16, so twenty offsets are possible. 24 is refused because it would start in the
    // middle of a port's block of 16.
    if (value >= 0 && value <= 304 && value % 16 == 0) return true;
    object_error(&x->ob, "offset %ld: not 0 to 304 in steps of 16", value);
    return false;
}

void *m_abbrev(t_sysmidi *x, t_symbol *which, long index, long value) {
    sysmidi_startpending();
    // The driver count is tested after the deferred load, so waiting drivers count too. With no
    // drivers the message is dropped before the range check, and a bad value then posts no error.
    if (driver_count(x) == 0 || !abbrev_ok(x, value)) return nullptr;
    if (t_sysmidi_port *p = port_at(list_of(which), index)) p->abbrev = static_cast<int16_t>(value);
    return nullptr;
}

void *m_offset(t_sysmidi *x, t_symbol *which, long index, long value) {
    sysmidi_startpending();
    if (driver_count(x) == 0 || !offset_ok(x, value)) return nullptr;
    // An index with no port behind it changes nothing and posts nothing.
    if (t_sysmidi_port *p = port_at(list_of(which), index)) p->offset = static_cast<int16_t>(value);
    return nullptr;
}

// The form used by settings files: a name still finds its port when the order of the list has
// changed, where an index would not.
void *m_portabbrev(t_sysmidi *x, t_symbol *which, t_symbol *name, long value) {
    sysmidi_startpending();
    if (driver_count(x) == 0 || !abbrev_ok(x, value)) return nullptr;
    if (t_sysmidi_port *p = port_named(list_of(which), name)) p->abbrev = static_cast<int16_t>(value);
    return nullptr;
}

void *m_portoffset(t_sysmidi *x, t_symbol *which, t_symbol *name, long value) {
    sysmidi_startpending();
    if (driver_count(x) == 0 || !offset_ok(x, value)) return nullptr;
    // A settings line for a port that is not present now is skipped without an error.
    if (t_sysmidi_port *p = port_named(list_of(which), name)) p->offset = static_cast<int16_t>(value);
    return nullptr;
}

// Stores the new state first, then tells the driver. The driver is given the previous value as an
// argument and can read the new one from the port record. It is called even when the two are
// equal.
void enable_port(t_sysmidi_port *p, long value) {
    if (!p) return;
    long previous = p->enabled;
    p->enabled = static_cast<int8_t>(value);
    if (!p->driver) return;
    using EnableFn = void *(*)(t_object *, t_sysmidi_port *, long);
    if (t_method m = zgetfn(p->driver, gensym("portenable"))) reinterpret_cast<EnableFn>(m)(p->driver, p, previous);
}

void *m_portenable(t_sysmidi *x, t_symbol *name, long value, long output) {
    sysmidi_startpending();
    if (driver_count(x) == 0) return nullptr;
    // The output argument is optional and defaults to 0, so "portenable" with just a name and a
    // value acts on an input port.
    enable_port(port_named(output ? x->outports : x->inports, name), value);
    return nullptr;
}

// Takes an index into the input list; "outenable" is the same for outputs.
void *m_enable(t_sysmidi *x, long index, long value) {
    sysmidi_startpending();
    if (driver_count(x) == 0) return nullptr;
    enable_port(port_at(x->inports, index), value);
    return nullptr;
}

void *m_outenable(t_sysmidi *x, long index, long value) {
    sysmidi_startpending();
    if (driver_count(x) == 0) return nullptr;
    enable_port(port_at(x->outports, index), value);
    return nullptr;
}

// Accepts any arguments and changes nothing.
void *m_driverselect(t_sysmidi *, t_symbol *, long, t_atom *) { return nullptr; }

// Checks the port-name argument of the create and delete messages.
bool name_argument(t_symbol *s, long ac, t_atom *av) {
    // The count is tested before the type, so the first atom is never read when there is none. The
    // message's own selector appears in the error, as several messages share this check.
    if (ac < 1 || !av) {
        error("sysmidi: %s: missing arguments", s->name);
        return false;
    }
    if (av[0].a_type != A_SYM) {
        error("sysmidi: %s: bad arguments", s->name);
        return false;
    }
    return true;
}

// Ignores case, unlike the lookup of ports by name.
t_object *driver_named(t_sysmidi *x, t_symbol *name) {
    for (long i = 0; i < driver_count(x); ++i)
        if (t_object *d = driver_at(x, i); d && strcasecmp(driver_name(d)->name, name->name) == 0) return d;
    return nullptr;
}

void *m_createport(t_sysmidi *x, t_symbol *s, long ac, t_atom *av) {
    sysmidi_startpending();
    if (!name_argument(s, ac, av)) return nullptr;
    // One handler serves both create messages; the selector tells the direction and is later sent
    // on to the driver unchanged.
    bool input = s == gensym("createinport");
    t_symbol *name = av[0].a_w.w_sym;
    // Only the list of the same direction is searched, so an input and an output may share a name.
    if (port_named(input ? x->inports : x->outports, name)) {
        error("sysmidi: %s: port %s already exists", s->name, name->name);
        return nullptr;
    }
    // The second argument names the driver; when it is missing or not a symbol, "midi_mme" is
    // used.
    t_symbol *dname = (ac >= 2 && av[1].a_type == A_SYM) ? av[1].a_w.w_sym : gensym("midi_mme");
    t_object *d = driver_named(x, dname);
    if (!d) {
        error("sysmidi: %s: no driver %s", s->name, dname->name);
        return nullptr;
    }
    if (!zgetfn(d, s)) {
        error("sysmidi: %s: %s does not support dynamic port creation", s->name, driver_name(d)->name);
        return nullptr;
    }
    typedmess(d, s, ac, av);
    return nullptr;
}

// The settings line of a port made on request: while a driver's settings are read ("#MD" bound
// to it), asks that driver to make the port again unless it already exists.
void *m_restoreport(t_sysmidi *x, t_symbol *, long ac, t_atom *av) {
    sysmidi_startpending();
    if (ac < 2 || av[0].a_type != A_SYM || av[1].a_type != A_SYM) return nullptr;
    auto *d = static_cast<t_object *>(gensym("#MD")->thing);
    // Outside a settings read "#MD" is normally unbound, so the line is ignored. The list test
    // also keeps the message from going to an object that is not a loaded driver.
    if (!d || linklist_objptr2index(x->drivers, d) < 0) return nullptr;
    bool input = av[0].a_w.w_sym == gensym("innum");
    t_symbol *name = av[1].a_w.w_sym;
    if (port_named(input ? x->inports : x->outports, name)) return nullptr;
    t_symbol *sel = gensym(input ? "createinport" : "createoutport");
    if (!zgetfn(d, sel)) return nullptr;
    // Rebuilds the arguments of a create message: "createport innum Synth" becomes "createinport
    // Synth" followed by the driver's name.
    t_atom args[2];
    args[0].a_type = A_SYM;
    args[0].a_w.w_sym = name;
    args[1].a_type = A_SYM;
    args[1].a_w.w_sym = driver_name(d);
    typedmess(d, sel, 2, args);
    return nullptr;
}

void *m_deleteport(t_sysmidi *x, t_symbol *s, long ac, t_atom *av) {
    sysmidi_startpending();
    if (!name_argument(s, ac, av)) return nullptr;
    short input = s == gensym("deleteinport") ? 1 : 0;
    t_symbol *name = av[0].a_w.w_sym;
    t_sysmidi_port *p = port_named(input ? x->inports : x->outports, name);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name->name);
        return nullptr;
    }
    // A port without a driver ends in the same error as a driver that has no method for this
    // message.
    t_method m = p->driver ? zgetfn(p->driver, s) : nullptr;
    if (!m) {
        error("sysmidi: %s: driver doesn't delete ports", s->name);
        return nullptr;
    }
    // Starts at 0, so a driver that leaves it untouched counts as refusing.
    long result = 0;
    using DeleteFn = void *(*)(t_object *, t_sysmidi_port *, long, long *);
    reinterpret_cast<DeleteFn>(m)(p->driver, p, input, &result);
    if (result) {
        // The record is marked first because the call that follows removes the marked ports of
        // that direction. The port must not be used after it.
        p->deleted = 1;
        sysmidi_deletemarked(input);
    } else {
        error("sysmidi: %s: port %s cannot be deleted", s->name, name->name);
    }
    return nullptr;
}

void forward_to_driver(void *driver, t_symbol *s, short ac, t_atom *av) {
    typedmess(static_cast<t_object *>(driver), s, ac, av);
}

void *m_driver(t_sysmidi *x, t_symbol *, long ac, t_atom *av) {
    sysmidi_startpending();
    if (ac < 1 || !av || av[0].a_type != A_SYM) {
        error("sysmidi_driver: bad message");
        return nullptr;
    }
    // Ports are opened before the drivers get the message, even if none of them understands it.
    sysmidi_openports();
    t_symbol *sel = av[0].a_w.w_sym;
    // The first atom is the message and the rest its arguments: "driver volume 3" sends "volume"
    // with 3 to each driver that has such a method, through a deferred call.
    for (long i = 0; i < driver_count(x); ++i)
        if (t_object *d = driver_at(x, i); d && zgetfn(d, sel))
            defer(d, forward_to_driver, sel, static_cast<short>(ac - 1), av + 1);
    return nullptr;
}

void port_info(t_sysmidi *x, bool input, t_symbol *name, t_symbol *receiver) {
    // The port is looked up before the receiver, so an unknown port posts an error even when
    // nobody would get the answer.
    t_sysmidi_port *p = port_named(input ? x->inports : x->outports, name);
    if (!p) {
        error("sysmidi: %s: no port %s", input ? "inportinfo" : "outportinfo", name->name);
        return;
    }
    auto *to = receiver ? static_cast<t_object *>(receiver->thing) : nullptr;
    if (!to) return;
    t_atom a[7];
    a[0].a_type = A_SYM;
    a[0].a_w.w_sym = p->name ? p->name : gensym("");
    a[1].a_type = A_SYM;
    a[1].a_w.w_sym = driver_name(p->driver);
    // The order is fixed for receivers of "infolist": after name and driver come id, abbrev,
    // offset, enabled and dynamic, in atoms 2 to 6.
    const long values[5] = {p->id, p->abbrev, p->offset, p->enabled, p->dynamic};
    for (int i = 0; i < 5; ++i) {
        a[i + 2].a_type = A_LONG;
        a[i + 2].a_w.w_long = static_cast<t_atom_long>(values[i]);
    }
    typedmess(to, gensym("infolist"), 7, a);
}

void *m_inportinfo(t_sysmidi *x, t_symbol *name, t_symbol *receiver) {
    sysmidi_startpending();
    port_info(x, true, name, receiver);
    return nullptr;
}

void *m_outportinfo(t_sysmidi *x, t_symbol *name, t_symbol *receiver) {
    sysmidi_startpending();
    port_info(x, false, name, receiver);
    return nullptr;
}

void *m_getinports(t_sysmidi *x) {
    sysmidi_startpending();
    // Answers the system object's own list, not a copy, so a caller must not free it.
    return x->inports;
}
void *m_getoutports(t_sysmidi *x) {
    sysmidi_startpending();
    return x->outports;
}

// Carries the selector and the port through the single argument that the patcher iteration passes
// along.
struct DeletedPort {
    t_symbol *sel;
    t_sysmidi_port *port;
};

void *tell_object(t_object *obj, void *arg) {
    auto *d = static_cast<DeletedPort *>(arg);
    using PortFn = void *(*)(t_object *, t_sysmidi_port *);
    if (obj)
        if (t_method m = zgetfn(obj, d->sel)) reinterpret_cast<PortFn>(m)(obj, d->port);
    return nullptr;
}

void *tell_patcher(t_object *patcher, void *arg) {
    if (patcher) object_method(patcher, gensym("iterate"), reinterpret_cast<void *>(tell_object), arg);
    return nullptr;
}

}  // namespace

void sysmidi_notifydeleted(t_symbol *sel, t_sysmidi_port *port) {
    DeletedPort d{sel, port};
    patcher_eachdo(reinterpret_cast<t_method>(tell_patcher), &d);
    // Also every MIDI object made outside a patcher: none may keep the record past this call.
    midi_objects_portdeleted(sel, port);
}

// The type lists decide what each handler is called with, so a changed signature needs a changed
// list here. A_CANT marks messages called from C code only, and A_GIMME handlers check their own
// arguments.
void sysmidi_addmessages() {
    oldclass_addmess(reinterpret_cast<t_method>(m_autosetup), gensym("autosetup"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_revert), gensym("revert"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_systemsetup), gensym("systemsetup"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_open), gensym("open"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_pclose), gensym("pclose"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_abbrev), gensym("abbrev"), A_SYM, A_LONG, A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_offset), gensym("offset"), A_SYM, A_LONG, A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_portabbrev), gensym("portabbrev"), A_SYM, A_SYM, A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_portoffset), gensym("portoffset"), A_SYM, A_SYM, A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_portenable), gensym("portenable"), A_SYM, A_LONG, A_DEFLONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_enable), gensym("enable"), A_LONG, A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_outenable), gensym("outenable"), A_LONG, A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_driverselect), gensym("driverselect"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_createport), gensym("createinport"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_createport), gensym("createoutport"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_restoreport), gensym("createport"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_deleteport), gensym("deleteinport"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_deleteport), gensym("deleteoutport"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_driver), gensym("driver"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_inportinfo), gensym("inportinfo"), A_SYM, A_SYM, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_outportinfo), gensym("outportinfo"), A_SYM, A_SYM, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_getinports), gensym("getinports"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(m_getoutports), gensym("getoutports"), A_CANT, 0);
}

t_object *sysmidi_setupwindow(bool make) { return midisetup_get(make); }

}  // namespace rux
