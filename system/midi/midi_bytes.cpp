// The byte objects: "midiin", "sysexin" and "rtin" pass a port's bytes on one by one; "midiout"
// sends bytes to a port.
#include "rux_critical.h"
#include "rux_inlet.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/oldclass_context.h"
#include "midi_objects.h"
#include "sysmidi.h"

namespace rux {

namespace {

// ---- "midiin", "sysexin", "rtin" ----

struct t_midibytesin {
    t_object ob;
    t_outlet *out;
    int8_t enabled;
    // While this is null in_input drops everything: the object listens to one port, not to all of
    // them.
    t_sysmidi_port *port;
    // Handed to midi_listen; in_free must give the same link to midi_unlisten.
    MidiLink link;
    int16_t number;
    // Kept apart from the port pointer, because in_portdeleted needs it to choose a replacement
    // when the port goes.
    int8_t abbrev;
    int16_t bynumber;  // the port was chosen by the number argument
    int8_t kind;
};

struct BytesInClass {
    const char *name;
    MidiListKind list;
    const char *outlet;
};

// The row number ties this table to g_inhandles, kInDefiners and the bytesin_new_n constructors,
// so a new or moved row has to change in step in all of them.
const BytesInClass kInClasses[] = {
    {"midiin", kListMidiin, " Raw MIDI Messages"},
    {"sysexin", kListSysexin, " System-Exclusive Messages"},
    {"rtin", kListRtin, " Incoming MIDI Clock Messages"},
};
t_classhandle g_inhandles[3] = {};

// Passes on only messages from the object's own port. The bytes are unsigned, so a status byte
// such as 0x90 leaves the outlet as 144 and not as a negative number. An empty message sends
// nothing.
void *in_input(t_midibytesin *x, t_sysmidi_port *port, unsigned char *data, long length) {
    if (!x->enabled || !x->port || port != x->port) return nullptr;
    for (long i = 0; i < length; ++i) outlet_int(x->out, data[i]);
    return nullptr;
}

// An unknown name leaves the present port in place. On success port and abbrev change together, so
// that a later rebind follows the new port.
void in_take(t_midibytesin *x, t_symbol *name) {
    SysmidiFound f = sysmidi_findport(1, name);
    if (!f.found) return;
    x->port = sysmidi_idtoport(f.id, 1);
    x->abbrev = static_cast<int8_t>(f.abbrev);
    x->bynumber = 0;
}

// A message without a method of its own is read as a port name; "port" takes the name from its
// first argument instead, and does nothing when that is missing or not a symbol.
void *in_anything(t_midibytesin *x, t_symbol *s, long ac, t_atom *av) {
    if (s == gensym("port")) {
        if (ac >= 1 && av[0].a_type == A_SYM) in_take(x, av[0].a_w.w_sym);
        return nullptr;
    }
    in_take(x, s);
    return nullptr;
}

void *in_enable(t_midibytesin *x, long on) {
    x->enabled = static_cast<int8_t>(on != 0);
    return nullptr;
}

void *in_dblclick(t_midibytesin *x) {
    t_sysmidi_port *p = x->port;
    // A choice that leaves p null is ignored, since an object without a port would pass nothing
    // on.
    if (sysmidi_portmenu(1, &p, 1) && p) {
        x->port = p;
        x->abbrev = static_cast<int8_t>(p->abbrev);
        x->bynumber = 0;
    }
    return nullptr;
}

// Compares by pointer, so the deletion of another port changes nothing. The replacement is looked
// up from the stored abbrev, not from the port being removed.
void *in_portdeleted(t_midibytesin *x, t_sysmidi_port *port) {
    if (port && port == x->port) x->port = midi_rebind(1, x->abbrev);
    return nullptr;
}

// msg 1 asks about the inlet, which is described alike for the three classes; otherwise the text
// comes from the row whose list kind is the object's.
void *in_assist(t_midibytesin *x, void *, long msg, long, char *dst) {
    const char *text = " port Message Sets MIDI Input Port/Device";
    if (msg != 1)
        for (const BytesInClass &c : kInClasses)
            if (c.list == x->kind) text = c.outlet;
    midi_assist(dst, text);
    return nullptr;
}

// Takes the object off both lists that bytesin_new put it on, before its memory goes.
void *in_free(t_midibytesin *x) {
    midi_unlisten(static_cast<MidiListKind>(x->kind), &x->ob, &x->link);
    midi_portobject_remove(&x->ob);
    return nullptr;
}

void define_in(int index) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym(kInClasses[index].name);
    c->filename = c->name;
    c->freefun = reinterpret_cast<t_method>(in_free);
    // The size has to cover the whole struct, because bytesin_new writes past the t_object header.
    c->size = sizeof(t_midibytesin);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    oldclass_addmess(reinterpret_cast<t_method>(in_input), gensym("input1"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(in_anything), gensym("anything"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(in_enable), gensym("enable"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(in_dblclick), gensym("dblclick"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(in_portdeleted), gensym("inportdeleted"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(in_assist), gensym("assist"), A_CANT, 0);
}

// A definer gets no row number from its caller, so each instance has it built in.
template <int I>
void define_in_n(void *) {
    define_in(I);
}

const t_method kInDefiners[3] = {reinterpret_cast<t_method>(define_in_n<0>), reinterpret_cast<t_method>(define_in_n<1>),
                                 reinterpret_cast<t_method>(define_in_n<2>)};

void *bytesin_new(int index, long ac, t_atom *av) {
    const BytesInClass &desc = kInClasses[index];
    MidiArgs args;
    // Bad arguments end here, before the lock is taken or an object exists.
    if (!midiobj_parseargs(desc.name, 1, ac, av, &args)) return nullptr;
    // Held to the end of the function, so creation, set-up and joining the lists are one step for
    // other users of the lock.
    CriticalGuard guard(critical_global());
    auto *x = static_cast<t_midibytesin *>(oldclass_newobject(&g_inhandles[index], kInDefiners[index]));
    if (!x) return nullptr;
    x->kind = static_cast<int8_t>(desc.list);
    x->enabled = 1;
    x->link = MidiLink{};
    x->number = static_cast<int16_t>(args.n1);
    if (args.found) {
        x->port = sysmidi_idtoport(args.id, 1);
        x->abbrev = static_cast<int8_t>(args.abbrev);
        x->bynumber = 0;
    } else {
        // A port spans 16 channels, so a number argument of 2 asks for the port at offset 32.
        x->port = sysmidi_offsettoport(16 * args.n1, 1);
        x->abbrev = static_cast<int8_t>(x->port ? x->port->abbrev : 0);
        x->bynumber = 1;
    }
    x->out = intout(&x->ob);
    // Comes after the set-up: once listed, the object can be sent input, which needs port, outlet
    // and enabled in place.
    midi_listen(desc.list, &x->ob, &x->link);
    midi_portobject_add(&x->ob);
    return x;
}

template <int I>
void *bytesin_new_n(t_symbol *, long ac, t_atom *av) {
    return bytesin_new(I, ac, av);
}

// ---- "midiout" ----

struct t_midiout {
    t_object ob;
    t_sysmidi_port *port;
    int16_t enabled;
    int16_t abbrev;
};

t_classhandle g_outhandle = nullptr;

// Sends a message of length 1, whose single byte travels where the channel objects put their
// status. The value is not clamped here.
void *out_int(t_midiout *x, long v) {
    if (x->enabled && x->port) midi_send(x->port, 1, v, 0, 0);
    return nullptr;
}

void *out_float(t_midiout *x, double f) { return out_int(x, midi_truncate(f)); }

// Each integer goes out as its own one-byte message, in list order. Other atoms are skipped: 144
// 60.5 64 sends 144 and 64.
void *out_list(t_midiout *x, t_symbol *, long ac, t_atom *av) {
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type == A_LONG) out_int(x, av[i].a_w.w_long);
    return nullptr;
}

void out_take(t_midiout *x, t_symbol *name) {
    SysmidiFound f = sysmidi_findport(0, name);
    if (!f.found) return;
    x->port = sysmidi_idtoport(f.id, 0);
    x->abbrev = f.abbrev;
}

void *out_anything(t_midiout *x, t_symbol *s, long ac, t_atom *av) {
    if (s == gensym("port")) {
        if (ac >= 1 && av[0].a_type == A_SYM) out_take(x, av[0].a_w.w_sym);
        return nullptr;
    }
    out_take(x, s);
    return nullptr;
}

void *out_enable(t_midiout *x, long on) {
    x->enabled = static_cast<int16_t>(on != 0);
    return nullptr;
}

void *out_dblclick(t_midiout *x) {
    t_sysmidi_port *p = x->port;
    if (sysmidi_portmenu(1, &p, 0) && p) {
        x->port = p;
        x->abbrev = p->abbrev;
    }
    return nullptr;
}

void *out_portdeleted(t_midiout *x, t_sysmidi_port *port) {
    if (port && port == x->port) x->port = midi_rebind(0, x->abbrev);
    return nullptr;
}

void *out_info(t_midiout *) {
    sysmidi_startpending();
    if (sysmidi_hasdrivers()) sysmidi_printports();
    return nullptr;
}

void *out_assist(t_midiout *, void *, long msg, long, char *dst) {
    midi_assist(dst, msg == 1 ? " Raw MIDI Messages" : "");
    return nullptr;
}

void *out_free(t_midiout *x) {
    midi_portobject_remove(&x->ob);
    return nullptr;
}

void define_out(void *) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym("midiout");
    c->filename = c->name;
    c->freefun = reinterpret_cast<t_method>(out_free);
    c->size = sizeof(t_midiout);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    oldclass_addmess(reinterpret_cast<t_method>(out_int), gensym("int"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_float), gensym("float"), A_FLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_list), gensym("list"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_anything), gensym("anything"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_enable), gensym("enable"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_dblclick), gensym("dblclick"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_portdeleted), gensym("outportdeleted"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_info), gensym("info"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_assist), gensym("assist"), A_CANT, 0);
}

void *midiout_new(t_symbol *, long ac, t_atom *av) {
    MidiArgs args;
    if (!midiobj_parseargs("midiout", 0, ac, av, &args)) return nullptr;
    auto *x = static_cast<t_midiout *>(oldclass_newobject(&g_outhandle, reinterpret_cast<t_method>(define_out)));
    if (!x) return nullptr;
    x->enabled = 1;
    // Without an id the object starts on the port at offset 0. If that is null, out_int sends
    // nothing.
    x->port = args.id ? sysmidi_idtoport(args.id, 0) : sysmidi_offsettoport(0, 0);
    x->abbrev = x->port ? x->port->abbrev : 0;
    midi_portobject_add(&x->ob);
    return x;
}

}  // namespace

// The template argument is the row in kInClasses and must match the name beside it, or the object
// would listen to another class's list.
void midi_bytes_register() {
    objmaker_addconstructor(gensym("midiin"), reinterpret_cast<t_method>(bytesin_new_n<0>), "\x08");
    objmaker_addconstructor(gensym("sysexin"), reinterpret_cast<t_method>(bytesin_new_n<1>), "\x08");
    objmaker_addconstructor(gensym("rtin"), reinterpret_cast<t_method>(bytesin_new_n<2>), "\x08");
    objmaker_addconstructor(gensym("midiout"), reinterpret_cast<t_method>(midiout_new), "\x08");
}

}  // namespace rux
