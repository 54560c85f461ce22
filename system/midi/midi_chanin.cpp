// The channel input objects: "notein", "ctlin", "polyin", "pgmin", "touchin" and "bendin".
#include <cstring>

#include "rux_critical.h"
#include "rux_inlet.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/oldclass_context.h"
#include "midi_objects.h"
#include "sysmidi.h"

namespace rux {

namespace {

struct t_midichanin {
    t_object ob;
    t_sysmidi_port *port;  // null: every port
    int32_t channel;       // 0 every channel, else absolute
    t_outlet *out;
    t_outlet *out2;        // "notein"; "ctlin" and "polyin" without a number
    t_outlet *chanout;     // null when the channel is fixed
    MidiLink link;
    int8_t enabled;
    int8_t abbrev;
    int8_t numberfirst;    // "ctlin", "polyin"
    int32_t filter;        // -1 any number, else 0 to 127
    int8_t kind;           // the class's listener list
};

struct ChanInClass {
    const char *name;
    MidiListKind list;
    bool twobytes;
    bool numberfirst;
    const char *outlets[3];  // main, second, channel
};

// Row order is shared with g_handles, kDefiners and the constructors in midi_chanin_register. A
// null second text marks a class with one data value.
const ChanInClass kClasses[] = {
    {"notein", kListNotein, true, false, {" Pitch", " Velocity", " MIDI Channel"}},
    {"ctlin", kListCtlin, true, true, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"polyin", kListPolyin, true, true, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"pgmin", kListPgmin, false, false, {" Program Change", nullptr, " MIDI Channel"}},
    {"touchin", kListTouchin, false, false, {" After Touch", nullptr, " MIDI Channel"}},
    {"bendin", kListBendin, false, false, {" Pitch Bend Amount", nullptr, " MIDI Channel"}},
};
constexpr int kNumClasses = sizeof(kClasses) / sizeof(kClasses[0]);

t_classhandle g_handles[kNumClasses] = {};

const ChanInClass &desc_of(const t_midichanin *x) {
    for (const ChanInClass &c : kClasses)
        if (c.list == x->kind) return c;
    return kClasses[0];
}

// The channel reduced to 1 to 16.
long within_port(long c) { return ((c - 1) & 15) + 1; }

// Steps common to every message: enabled, the port, and the channel check. Answers false when
// the object ignores the message; sends the channel first when it has a channel outlet.
bool accept(t_midichanin *x, t_sysmidi_port *port, long channel) {
    if (!x->enabled) return false;
    long c = channel;
    if (x->port) {
        if (port != x->port) return false;
        // Channels arrive absolute: 19 on a port with offset 16 is that port's channel 3.
        c = channel - port->offset;
    }
    // With a channel outlet every channel passes. With a port only the place within 16 channels
    // counts, so a stored 19 matches channel 3 of the chosen port; without a port 19 matches 19
    // alone.
    return x->chanout || (x->port ? within_port(x->channel) == within_port(c) : x->channel == c);
}

// Call after accept, which has made sure that port is x->port when one is set. The number sent is
// relative to a chosen port, else absolute: 3 or 19 for channel 19 at offset 16.
void send_channel(t_midichanin *x, t_sysmidi_port *port, long channel) {
    if (x->chanout) outlet_int(x->chanout, static_cast<t_atom_long>(x->port ? channel - port->offset : channel));
}

// a is the first data byte (pitch, controller or key number) and b the second. Outlets fire from
// right to left, so the leftmost value comes last, when the others have already been sent.
void *chanin_input2(t_midichanin *x, t_sysmidi_port *port, long a, long b, long channel) {
    if (!x->enabled) return nullptr;
    if (x->port && port != x->port) return nullptr;
    if (x->filter >= 0 && a != x->filter) return nullptr;
    if (!accept(x, port, channel)) return nullptr;
    send_channel(x, port, channel);
    if (x->numberfirst) {
        // With a fixed number out2 is null, so it must not be used. Otherwise controller 7 with
        // value 90 sends 7 from out2, then 90 from out.
        if (x->filter < 0) outlet_int(x->out2, static_cast<t_atom_long>(a));
        outlet_int(x->out, static_cast<t_atom_long>(b));
    } else {
        outlet_int(x->out2, static_cast<t_atom_long>(b));
        outlet_int(x->out, static_cast<t_atom_long>(a));
    }
    return nullptr;
}

void *chanin_input1(t_midichanin *x, t_sysmidi_port *port, long v, long channel) {
    if (!accept(x, port, channel)) return nullptr;
    send_channel(x, port, channel);
    // Programs count from 1 for the user: byte 0 comes out as 1 and 127 as 128. midi_chanout_int
    // takes the 1 off again.
    outlet_int(x->out, static_cast<t_atom_long>(x->kind == kListPgmin ? v + 1 : v));
    return nullptr;
}

// Changes only the port. The channel and the outlets stay as they were made, and accept compares
// the channel within the new port.
void take_port(t_midichanin *x, t_symbol *name) {
    SysmidiFound f = sysmidi_findport(1, name);
    if (!f.found) return;
    x->port = sysmidi_idtoport(f.id, 1);
    x->abbrev = static_cast<int8_t>(f.abbrev);
}

void *chanin_anything(t_midichanin *x, t_symbol *s, long ac, t_atom *av) {
    if (s == gensym("port")) {
        if (ac >= 1 && av[0].a_type == A_SYM) take_port(x, av[0].a_w.w_sym);
        return nullptr;
    }
    take_port(x, s);
    return nullptr;
}

void *chanin_enable(t_midichanin *x, long on) {
    x->enabled = static_cast<int8_t>(on != 0);
    return nullptr;
}

void *chanin_dblclick(t_midichanin *x) {
    t_sysmidi_port *p = x->port;
    // Unlike in the byte objects, a null choice is kept: it means every port, and a fixed channel
    // is then compared as an absolute number.
    if (sysmidi_portmenu(0, &p, 1)) {
        x->port = p;
        x->abbrev = static_cast<int8_t>(p ? p->abbrev : 0);
    }
    return nullptr;
}

void *chanin_portdeleted(t_midichanin *x, t_sysmidi_port *port) {
    if (port && port == x->port) x->port = midi_rebind(1, x->abbrev);
    return nullptr;
}

void *chanin_assist(t_midichanin *x, void *, long msg, long arg, char *dst) {
    const ChanInClass &c = desc_of(x);
    if (msg == 1) {
        midi_assist(dst, " port Message Sets MIDI Input Port/Device");
        return nullptr;
    }
    // Index 1 depends on the object: "ctlin" with a number has no out2, so its second outlet is
    // the channel.
    const char *text = "";
    if (arg == 0) text = c.outlets[0];
    else if (arg == 1) text = x->out2 ? c.outlets[1] : c.outlets[2];
    else if (arg == 2) text = c.outlets[2];
    midi_assist(dst, text);
    return nullptr;
}

// Uses the same kind and link as midi_listen did in chanin_new, and leaves both lists before the
// memory goes.
void *chanin_free(t_midichanin *x) {
    midi_unlisten(static_cast<MidiListKind>(x->kind), &x->ob, &x->link);
    midi_portobject_remove(&x->ob);
    return nullptr;
}

void define_class(int index) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    const ChanInClass &desc = kClasses[index];
    c->name = gensym(desc.name);
    c->filename = c->name;
    c->freefun = reinterpret_cast<t_method>(chanin_free);
    c->size = sizeof(t_midichanin);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    // The cast hides the signature, so the choice has to fit the message: chanin_input2 takes one
    // data value more than chanin_input1.
    t_method input = desc.twobytes ? reinterpret_cast<t_method>(chanin_input2) : reinterpret_cast<t_method>(chanin_input1);
    oldclass_addmess(input, gensym("input1"), A_CANT, 0);
    if (desc.twobytes) oldclass_addmess(input, gensym("input2"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(chanin_anything), gensym("anything"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(chanin_enable), gensym("enable"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(chanin_dblclick), gensym("dblclick"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(chanin_portdeleted), gensym("inportdeleted"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(chanin_assist), gensym("assist"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(stdinletinfo), gensym("inletinfo"), A_CANT, 0);
}

template <int I>
void define_class_n(void *) {
    define_class(I);
}

const t_method kDefiners[kNumClasses] = {
    reinterpret_cast<t_method>(define_class_n<0>), reinterpret_cast<t_method>(define_class_n<1>),
    reinterpret_cast<t_method>(define_class_n<2>), reinterpret_cast<t_method>(define_class_n<3>),
    reinterpret_cast<t_method>(define_class_n<4>), reinterpret_cast<t_method>(define_class_n<5>),
};

void *chanin_new(int index, long ac, t_atom *av) {
    const ChanInClass &desc = kClasses[index];
    MidiArgs args;
    if (!midiobj_parseargs(desc.name, 1, ac, av, &args)) return nullptr;
    CriticalGuard guard(critical_global());
    auto *x = static_cast<t_midichanin *>(oldclass_newobject(&g_handles[index], kDefiners[index]));
    if (!x) return nullptr;
    x->kind = static_cast<int8_t>(desc.list);
    x->enabled = 1;
    x->numberfirst = desc.numberfirst ? 1 : 0;
    x->link = MidiLink{};
    long ports = sysmidi_numinports();
    // For "ctlin" and "polyin" the number comes before the channel: 7 3 means number 7 on channel
    // 3. The others take the channel first.
    long c = desc.numberfirst ? args.n2 : args.n1;
    x->port = nullptr;
    x->abbrev = 0;
    if (args.found) {
        x->port = sysmidi_idtoport(args.id, 1);
        x->abbrev = static_cast<int8_t>(args.abbrev);
        long offset = x->port ? x->port->offset : 0;
        // Moves the channel into the named port's range: at offset 16 both 3 and 19 become 19.
        // Anything outside 1 to 16 x ports becomes 0, every channel.
        c = (c >= 1 && c <= 16 * ports) ? offset + ((c - 1) % 16) + 1 : 0;
    }
    x->channel = static_cast<int32_t>(c);
    x->filter = -1;
    if (desc.numberfirst) {
        // 128 selects number 0. The count test keeps a missing argument from being taken as a
        // number, so filter stays -1 and every number passes.
        if (args.n1 == 128) x->filter = 0;
        else if (args.count >= 1 && args.n1 >= 0 && args.n1 <= 127) x->filter = static_cast<int32_t>(args.n1);
    }
    // Outlets are made from right to left: chanout, out2, then out, which chanin_assist counts as
    // index 0. With 2 ports a channel of 1 to 32 is fixed and gets no outlet, while 0 or 33 gets
    // one.
    x->chanout = (c < 1 || c > 16 * ports) ? intout(&x->ob) : nullptr;
    bool second = !desc.numberfirst ? desc.twobytes : x->filter < 0;
    x->out2 = second ? intout(&x->ob) : nullptr;
    x->out = intout(&x->ob);
    // Only now may input arrive, because the input methods use the outlets made above.
    midi_listen(desc.list, &x->ob, &x->link);
    midi_portobject_add(&x->ob);
    return x;
}

template <int I>
void *chanin_new_n(t_symbol *, long ac, t_atom *av) {
    return chanin_new(I, ac, av);
}

}  // namespace

void midi_chanin_register() {
    // ctors[i] is paired with the name in kClasses[i], so both must keep the same order.
    const t_method ctors[kNumClasses] = {
        reinterpret_cast<t_method>(chanin_new_n<0>), reinterpret_cast<t_method>(chanin_new_n<1>),
        reinterpret_cast<t_method>(chanin_new_n<2>), reinterpret_cast<t_method>(chanin_new_n<3>),
        reinterpret_cast<t_method>(chanin_new_n<4>), reinterpret_cast<t_method>(chanin_new_n<5>),
    };
    for (int i = 0; i < kNumClasses; ++i) objmaker_addconstructor(gensym(kClasses[i].name), ctors[i], "\x08");
}

}  // namespace rux
