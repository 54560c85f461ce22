// The port-less MIDI objects: "midiformat" turns values into MIDI bytes, "midiparse" turns MIDI
// bytes into values. Also "tcin", whose name is known but which makes no object.
#include "rux_inlet.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/objects/oldclass_context.h"
#include "midi_objects.h"

namespace rux {

namespace {

// ---- "midiformat" ----

// The statuses in the order of the object's record.
enum { kPoly, kNote, kControl, kProgram, kPressure, kBend };

// Holds one ready-made status byte per message kind, with the channel already merged in, so an
// inlet method just sends its entry and then the data bytes, each as its own int. The order
// follows the enum above, which starts with poly pressure, while the inlets start with notes.
struct t_midiformat {
    t_object ob;
    t_outlet *out;
    int32_t status[6];
};

t_classhandle g_formathandle = nullptr;

// Floats are truncated, so 60.9 gives 60; a symbol or other type counts as 0 and does not stop the
// message.
long atom_number(const t_atom &a) {
    if (a.a_type == A_LONG) return a.a_w.w_long;
    if (a.a_type == A_FLOAT) return midi_truncate(a.a_w.w_float);
    return 0;
}

// Serves the three list inlets. A short list is refused before the status goes out, so no status
// is sent without its data; items after the second are ignored. On channel 1, the note list 60 100
// leaves as 144, 60, 100.
void send_list(t_midiformat *x, int which, long ac, t_atom *av) {
    if (ac < 2 || !av) return;
    outlet_int(x->out, x->status[which]);
    outlet_int(x->out, static_cast<t_atom_long>(atom_number(av[0])));
    outlet_int(x->out, static_cast<t_atom_long>(atom_number(av[1])));
}

void *fmt_in1(t_midiformat *x, t_symbol *, long ac, t_atom *av) {
    send_list(x, kNote, ac, av);
    return nullptr;
}
void *fmt_in2(t_midiformat *x, t_symbol *, long ac, t_atom *av) {
    send_list(x, kPoly, ac, av);
    return nullptr;
}
void *fmt_in3(t_midiformat *x, t_symbol *, long ac, t_atom *av) {
    send_list(x, kControl, ac, av);
    return nullptr;
}
void *fmt_in4(t_midiformat *x, long v) {
    outlet_int(x->out, x->status[kProgram]);
    outlet_int(x->out, static_cast<t_atom_long>(v));
    return nullptr;
}
void *fmt_in5(t_midiformat *x, long v) {
    outlet_int(x->out, x->status[kPressure]);
    outlet_int(x->out, static_cast<t_atom_long>(v));
    return nullptr;
}
// The number becomes the most significant data byte; the least significant one, sent first, is
// derived from it. So 100 gives 2 * 100 - 128 = 72, then 100, and 127 gives 126, then 127. Values
// up to 65 get 0.
void *fmt_in6(t_midiformat *x, long v) {
    outlet_int(x->out, x->status[kBend]);
    outlet_int(x->out, static_cast<t_atom_long>(v > 65 ? 2 * v - 128 : 0));
    outlet_int(x->out, static_cast<t_atom_long>(v));
    return nullptr;
}

// Replaces the low four bits of all six statuses and keeps the kind in the high four: channel 10
// turns 0x90 into 0x99. Channels wrap, so 17 is 1 again. The + 16 is there because C++ gives a
// negative remainder for a negative number: 0 becomes -1, then 15, which is channel 16.
void set_channel(t_midiformat *x, long c) {
    long low = ((c - 1) % 16 + 16) % 16;
    for (int32_t &s : x->status) s = (s & 0xF0) | static_cast<int32_t>(low);
}

void *fmt_in7(t_midiformat *x, long c) {
    set_channel(x, c);
    return nullptr;
}

void *fmt_assist(t_midiformat *, void *, long msg, long arg, char *dst) {
    static const char *const inlets[7] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                          " Poly Key Pressure (list: Key, Value)",
                                          " Control Change (list: Controller Number, Value)",
                                          " Program Change",
                                          " After Touch",
                                          " Pitch Bend",
                                          " Set MIDI Channel"};
    if (msg == 1) midi_assist(dst, arg >= 0 && arg < 7 ? inlets[arg] : "");
    else midi_assist(dst, " MIDI Message Output");
    return nullptr;
}

void *fmt_inletinfo(t_midiformat *, void *, long index, char *t) {
    // Index 6, the channel inlet, is the only one that triggers no output, so it alone gets 1.
    if (t) *t = index == 6 ? 1 : 0;
    return nullptr;
}

void define_format(void *) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym("midiformat");
    c->filename = c->name;
    c->size = sizeof(t_midiformat);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    // These selectors must match the inlets made in midiformat_new: in1 to in3 are named there,
    // in4 to in7 follow from the inlet numbers.
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in1), gensym("in1"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in2), gensym("in2"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in3), gensym("in3"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in4), gensym("in4"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in5), gensym("in5"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in6), gensym("in6"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_in7), gensym("in7"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_assist), gensym("assist"), A_CANT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(fmt_inletinfo), gensym("inletinfo"), A_CANT, 0);
}

void *midiformat_new(long c) {
    auto *x = static_cast<t_midiformat *>(oldclass_newobject(&g_formathandle, reinterpret_cast<t_method>(define_format)));
    if (!x) return nullptr;
    class_noinlet(&g_formathandle);
    // Indexed by the enum, so both orders must change together. The high bits must be in place
    // before set_channel, which keeps them.
    static const int32_t bases[6] = {0xA0, 0x90, 0xB0, 0xC0, 0xD0, 0xE0};
    for (int i = 0; i < 6; ++i) x->status[i] = bases[i];
    // A zero argument means channel 1 here; passed on unchanged, it would wrap to channel 16.
    set_channel(x, c == 0 ? 1 : c);
    // Right to left: the int inlets, then the three list inlets.
    for (short n = 7; n >= 4; --n) intin(&x->ob, n);
    inlet4(&x->ob, &x->ob, "list", "in3");
    inlet4(&x->ob, &x->ob, "list", "in2");
    inlet4(&x->ob, &x->ob, "list", "in1");
    x->out = intout(&x->ob);
    return x;
}

// ---- "midiparse" ----

enum { kOutNote, kOutPoly, kOutControl, kOutProgram, kOutPressure, kOutBend, kOutChannel };

// Keeps what must survive between bytes, since each int message carries just one: the status in
// force and the first half of a two-byte message. The enum above indexes outs.
struct t_midiparse {
    t_object ob;
    t_outlet *outs[7];
    int32_t running;  // -1 none
    int32_t pending;  // first data byte, -1 none
};

t_classhandle g_parsehandle = nullptr;

void send_pair(t_midiparse *x, int outlet, long a, long b) {
    t_atom av[2];
    av[0].a_type = A_LONG;
    av[0].a_w.w_long = static_cast<t_atom_long>(a);
    av[1].a_type = A_LONG;
    av[1].a_w.w_long = static_cast<t_atom_long>(b);
    outlet_list(x->outs[outlet], nullptr, 2, av);
}

// A status is only stored; output comes once its data is complete, and the status then stays in
// force. So 144, 60, 100 gives channel 1 and the list 60 100, and a following 62, 0 gives 62 0
// without a new status.
void *parse_int(t_midiparse *x, long n) {
    if (n >= 128) {
        x->running = static_cast<int32_t>(n & 0xFF);
        return nullptr;
    }
    long d = n & 0x7F;
    int32_t s = x->running;
    // Data bytes are dropped before the first status, when running is -1, and under a system
    // status of 0xF0 or above.
    if (s < 0x80 || s >= 0xF0) return nullptr;
    long channel = (s & 0x0F) + 1;
    switch (s & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0: {
        if (x->pending < 0) {
            x->pending = static_cast<int32_t>(d);
            break;
        }
        int outlet = (s & 0xF0) == 0xA0 ? kOutPoly : (s & 0xF0) == 0xB0 ? kOutControl : kOutNote;
        // A note-off shares the note outlet and loses its release velocity: 128, 60, 64 gives the
        // list 60 0.
        long second = (s & 0xF0) == 0x80 ? 0 : d;
        long first = x->pending;
        // Cleared before anything is sent, because an outlet call can lead back into this object.
        // The channel goes out first, so receivers have it when the data arrives.
        x->pending = -1;
        outlet_int(x->outs[kOutChannel], static_cast<t_atom_long>(channel));
        send_pair(x, outlet, first, second);
        break;
    }
    case 0xC0:
    case 0xD0:
        outlet_int(x->outs[kOutChannel], static_cast<t_atom_long>(channel));
        outlet_int(x->outs[(s & 0xF0) == 0xC0 ? kOutProgram : kOutPressure], static_cast<t_atom_long>(d));
        break;
    case 0xE0:
        if (x->pending < 0) {
            // Here pending is just a mark that the first byte has come; its value is not read
            // back. After 224, the bytes 0, 64 give 64.
            x->pending = 1;  // the least significant byte is dropped
            break;
        }
        x->pending = -1;
        outlet_int(x->outs[kOutChannel], static_cast<t_atom_long>(channel));
        outlet_int(x->outs[kOutBend], static_cast<t_atom_long>(d));
        break;
    default: break;
    }
    return nullptr;
}

void *parse_float(t_midiparse *x, double f) { return parse_int(x, midi_truncate(f)); }

// Forgets the status and any half-received message, so data gives nothing until the next status.
void *parse_bang(t_midiparse *x) {
    x->running = -1;
    x->pending = -1;
    return nullptr;
}

void *parse_assist(t_midiparse *, void *, long msg, long arg, char *dst) {
    static const char *const outlets[7] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                           "Poly Key Pressure (list: Key, Value)",
                                           "Control Change (list: Controller Number, Value)",
                                           "Program Change",
                                           "Aftertouch",
                                           "Pitch Bend",
                                           "MIDI Channel"};
    if (msg == 1) midi_assist(dst, " MIDI Message Input");
    else midi_assist(dst, arg >= 0 && arg < 7 ? outlets[arg] : "");
    return nullptr;
}

void define_parse(void *) {
    t_class *c = oldclass_context_class();
    if (!c) return;
    c->name = gensym("midiparse");
    c->filename = c->name;
    c->size = sizeof(t_midiparse);
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    oldclass_addmess(reinterpret_cast<t_method>(parse_int), gensym("int"), A_LONG, 0);
    oldclass_addmess(reinterpret_cast<t_method>(parse_float), gensym("float"), A_FLOAT, 0);
    oldclass_addmess(reinterpret_cast<t_method>(parse_bang), gensym("bang"), 0);
    oldclass_addmess(reinterpret_cast<t_method>(parse_assist), gensym("assist"), A_CANT, 0);
}

void *midiparse_new() {
    auto *x = static_cast<t_midiparse *>(oldclass_newobject(&g_parsehandle, reinterpret_cast<t_method>(define_parse)));
    if (!x) return nullptr;
    x->running = -1;
    x->pending = -1;
    // Outlets are made from right to left, so index 0 ends up leftmost. The first three send pairs
    // and so are list outlets.
    for (int i = 6; i >= 0; --i) x->outs[i] = i <= kOutControl ? listout(&x->ob) : intout(&x->ob);
    return x;
}

void *tcin_new(t_symbol *, long, t_atom *) { return nullptr; }

}  // namespace

void midi_format_register() {
    objmaker_addconstructor(gensym("midiformat"), reinterpret_cast<t_method>(midiformat_new), "\x05");
    objmaker_addconstructor(gensym("midiparse"), reinterpret_cast<t_method>(midiparse_new), "");
    objmaker_addconstructor(gensym("tcin"), reinterpret_cast<t_method>(tcin_new), "\x08");
}

}  // namespace rux
