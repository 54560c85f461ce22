// The channel output objects.
#include "midi_chanout.h"

#include "rux_inlet.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/objects/oldclass_context.h"
#include "midi_objects.h"
#include "sysmidi.h"

namespace rux {

namespace {

// MIDI data bytes have 7 bits: -5 becomes 0 and 200 becomes 127.
long clamp7(long v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

const MidiOutClass *desc_of(t_midichanout *x);

void *out_int(t_midichanout *x, long v) {
    midi_chanout_int(x, v);
    return nullptr;
}

void *out_float(t_midichanout *x, double f) {
    midi_chanout_int(x, midi_truncate(f));
    return nullptr;
}

// This inlet takes the stored data byte where the class has a second inlet for it, and the channel
// where it has not ("pgmout", "bendout"). A data byte is only stored; it goes out with the next
// main value.
void *out_in1(t_midichanout *x, long v) {
    if (desc_of(x)->secondinlet) x->stored = static_cast<int16_t>(clamp7(v));
    else midi_chanout_setchannel(x, v);
    return nullptr;
}

void *out_in2(t_midichanout *x, long v) {
    midi_chanout_setchannel(x, v);
    return nullptr;
}

void take_port(t_midichanout *x, t_symbol *name) {
    SysmidiFound f = sysmidi_findport(0, name);
    if (!f.found) return;
    x->port = sysmidi_idtoport(f.id, 0);
    x->abbrev = static_cast<int8_t>(f.abbrev);
    // Keeps midi_chanout_setchannel from replacing this port when the channel changes.
    x->portnamed = 1;
}

void *out_anything(t_midichanout *x, t_symbol *s, long ac, t_atom *av) {
    if (s == gensym("port")) {
        if (ac >= 1 && av[0].a_type == A_SYM) take_port(x, av[0].a_w.w_sym);
        return nullptr;
    }
    take_port(x, s);
    return nullptr;
}

void *out_enable(t_midichanout *x, long on) {
    x->enabled = static_cast<int8_t>(on != 0);
    return nullptr;
}

void *out_dblclick(t_midichanout *x) {
    t_sysmidi_port *p = x->port;
    if (sysmidi_portmenu(0, &p, 0)) {
        x->port = p;
        x->portnamed = p ? 1 : 0;
        x->abbrev = static_cast<int8_t>(p ? p->abbrev : 0);
        // portnamed has to be cleared before this call, since only then does
        // midi_chanout_setchannel pick the port from the channel.
        if (!p) midi_chanout_setchannel(x, x->channel);
    }
    return nullptr;
}

void *out_portdeleted(t_midichanout *x, t_sysmidi_port *port) {
    if (port && port == x->port) x->port = midi_rebind(0, x->abbrev);
    return nullptr;
}

void *out_assist(t_midichanout *x, void *, long msg, long arg, char *dst) {
    const MidiOutClass *desc = desc_of(x);
    // The range test keeps arg inside inlets[3], and the null test covers classes with two inlets.
    midi_assist(dst, msg == 1 && arg >= 0 && arg < 3 && desc->inlets[arg] ? desc->inlets[arg] : "");
    return nullptr;
}

void *out_free(t_midichanout *x) {
    midi_portobject_remove(&x->ob);
    return nullptr;
}

const MidiOutClass *desc_of(t_midichanout *x) { return x->desc; }

}  // namespace

void midi_chanout_defineclass(const MidiOutClass &desc) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym(desc.name);
    c->filename = c->name;
    c->freefun = reinterpret_cast<t_method>(out_free);
    c->size = sizeof(t_midichanout);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    oldclass_addmess(reinterpret_cast<t_method>(out_int), gensym("int"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_float), gensym("float"), A_FLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_in1), gensym("in1"), A_LONG, 0);
    if (desc.secondinlet) oldclass_addmess(reinterpret_cast<t_method>(out_in2), gensym("in2"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_anything), gensym("anything"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_enable), gensym("enable"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_dblclick), gensym("dblclick"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_portdeleted), gensym("outportdeleted"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(out_assist), gensym("assist"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(stdinletinfo), gensym("inletinfo"), A_CANT, 0);
}

// c is the absolute channel, held between 1 and 16 x ports, or at 1 without ports. With 2 ports
// and base 0x90, channel 20 gives status 0x93 and the port at offset 16; 40 is first held to 32.
void midi_chanout_setchannel(t_midichanout *x, long c) {
    long max = 16 * sysmidi_numoutports();
    if (max < 1) max = 1;
    if (c <= 1) c = 1;
    if (c >= max) c = max;
    x->channel = static_cast<int16_t>(c);
    x->status = static_cast<int16_t>(x->base + ((c - 1) % 16));
    if (!x->portnamed) x->port = sysmidi_offsettoport((c - 1) & ~15L, 0);
}

void midi_chanout_int(t_midichanout *x, long v) {
    if (!x->enabled) return;
    // Programs are given as 1 to 128 but sent as 0 to 127. Subtracting before the clamp makes 128
    // fit and lets 0 end as 0.
    if (x->base == 0xC0) v -= 1;
    v = clamp7(v);
    if (!x->port) {
        // The lookup may have found no port when the channel was set, so it is tried again from
        // the channel before the value is dropped.
        x->port = sysmidi_offsettoport((x->channel - 1) & ~15L, 0);
        if (!x->port) return;
    }
    // "noteout" with pitch 60 and stored 100 sends 60, 100; "ctlout" with value 90 and stored 7
    // sends 7, 90. "bendout" keeps 0 as the low byte, so 64 is the centre of the bend.
    long first = x->valuelast ? x->stored : v;
    long second = x->valuelast ? v : x->stored;
    midi_send(x->port, x->length, x->status, first, second);
}

void midiobj_initinput(t_midichanout *x, const MidiArgs &args, const MidiOutClass &desc) {
    // Only the pointer is kept, so desc has to outlive the object, as the static table below does.
    x->desc = &desc;
    x->portnamed = args.found ? 1 : 0;
    x->port = args.found ? sysmidi_idtoport(args.id, 0) : nullptr;
    x->abbrev = static_cast<int8_t>(args.abbrev);
    x->base = desc.base;
    x->length = desc.length;
    x->valuelast = desc.valuelast;
    x->enabled = 1;
    // The velocity of "noteout" starts at 0, so pitches sent before a velocity is set go out as
    // note-offs.
    x->stored = 0;
    long channel = args.n1;
    if (desc.base == 0xB0) {
        // Without arguments "ctlout" uses controller 1; with 7 3 it stores 7 and takes channel 3.
        x->stored = static_cast<int16_t>(args.count == 0 ? 1 : clamp7(args.n1));
        channel = args.n2;
    } else if (desc.base == 0xA0) {
        x->stored = static_cast<int16_t>(clamp7(args.n1));
        channel = args.n2;
    }
    // Comes last because it reads base and portnamed and may set the port.
    midi_chanout_setchannel(x, channel);
}

void *midi_chanout_new(const MidiOutClass &desc, t_classhandle *handle, t_method define, long ac, t_atom *av) {
    MidiArgs args;
    if (!midiobj_parseargs(desc.name, 0, ac, av, &args)) return nullptr;
    auto *x = static_cast<t_midichanout *>(oldclass_newobject(handle, define));
    if (!x) return nullptr;
    if (desc.secondinlet) {
        // Inlets are made from right to left, so in2 comes before in1.
        intin(&x->ob, 2);
        intin(&x->ob, 1);
    } else {
        intin(&x->ob, 1);
    }
    midiobj_initinput(x, args, desc);
    midi_portobject_add(&x->ob);
    return x;
}

namespace {

// The row number is also the template argument of define_n and new_n, the index in g_handles and
// the place in ctors. Objects keep pointers into this table.
const MidiOutClass kClasses[] = {
    {"noteout", 0x90, 3, 0, true, {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
    {"ctlout", 0xB0, 3, 1, true, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"polyout", 0xA0, 3, 1, true, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"pgmout", 0xC0, 2, 0, false, {" Program Change", " MIDI Channel", nullptr}},
    {"bendout", 0xE0, 3, 1, false, {" Pitch Bend Amount", " MIDI Channel", nullptr}},
};
constexpr int kNumClasses = sizeof(kClasses) / sizeof(kClasses[0]);
t_classhandle g_handles[kNumClasses] = {};

template <int I>
void define_n(void *) {
    midi_chanout_defineclass(kClasses[I]);
}

template <int I>
void *new_n(t_symbol *, long ac, t_atom *av) {
    return midi_chanout_new(kClasses[I], &g_handles[I], reinterpret_cast<t_method>(define_n<I>), ac, av);
}

}  // namespace

void midi_chanout_register() {
    const t_method ctors[kNumClasses] = {
        reinterpret_cast<t_method>(new_n<0>), reinterpret_cast<t_method>(new_n<1>), reinterpret_cast<t_method>(new_n<2>),
        reinterpret_cast<t_method>(new_n<3>), reinterpret_cast<t_method>(new_n<4>),
    };
    for (int i = 0; i < kNumClasses; ++i) objmaker_addconstructor(gensym(kClasses[i].name), ctors[i], "\x08");
}

}  // namespace rux
