// "seq": records raw MIDI bytes with their timing, plays them back at a rate or to external
// ticks, and reads and writes them as single-track MIDI files or text.
#include <cmath>

#include "rux_critical.h"
#include "rux_inlet.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/seq/seq.h"
#include "objects/classic/seq/seq_classes.h"

namespace rux {

namespace {

// Connects the seq class to the sequencer's functions. Incoming numbers go to seq_recordbyte, and
// most other messages go through small handlers that call a shared function and return null;
// seq_hook, seq_delay and seq_print work on the stored events directly. define registers the class
// and its own messages, while seq_addmethods adds those that follow answers too. seq_initseq must
// set up storage, clock and names before a file is read, and seq_freeseq undoes this when the
// object goes.
t_classhandle g_seq = nullptr;

void *seq_int(t_seq *x, long b) {
    seq_recordbyte(x, b);
    return nullptr;
}
void *seq_float(t_seq *x, double f) { return seq_int(x, float_to_long(f)); }
void *seq_recordmess(t_seq *x) {
    seq_record(x);
    return nullptr;
}
void *seq_appendmess(t_seq *x) {
    seq_appendrec(x);
    return nullptr;
}
void *seq_stopmess(t_seq *x) {
    seq_stop(x);
    return nullptr;
}
void *seq_startmess(t_seq *x, long rate) {
    seq_start(x, rate);
    return nullptr;
}
void *seq_bang(t_seq *x) {
    // Rate 1024 is normal speed: ratefactor is 1048576 / rate, which gives 1024 here, the value
    // seq_initseq sets.
    seq_start(x, 1024);
    return nullptr;
}
void *seq_tickmess(t_seq *x) {
    seq_tick(x);
    return nullptr;
}
void *seq_delaymess(t_seq *x, long n) {
    seq_delay(x, n);
    return nullptr;
}
void *seq_printmess(t_seq *x) {
    seq_print(x);
    return nullptr;
}
void *seq_readm(t_seq *x, t_symbol *s, long ac, t_atom *av) {
    seq_readmess(x, s, ac, av);
    return nullptr;
}
void *seq_writem(t_seq *x, t_symbol *s, long ac, t_atom *av) {
    seq_writemess(x, s, ac, av);
    return nullptr;
}
void *seq_dumpmess(t_seq *x) {
    seq_dump(x);
    return nullptr;
}

// The delta times multiplied by x, each product truncated and kept to its low 16 bits.
void *seq_hook(t_seq *x, double factor) {
    // Keeps other users of the global critical section, such as seq_replace, from changing the
    // chain during the walk.
    critical_enter(nullptr);
    for (SeqBlock *b = &x->first; b; b = b->next) {
        int n = seq_blockused(x, b);
        // Fillers are scaled like other events, so a long gap keeps its proportion: 70000 ms,
        // stored as 65535 and 4465, becomes 32767 + 2232 = 34999 at 0.5.
        for (int i = 0; i < n; ++i) {
            // Reduced while still a double, because casting a value out of range to uint16_t is
            // undefined. 50000 at a factor of 2 gives 100000, kept as 34464.
            double m = std::fmod(std::trunc(b->events[i].delta * factor), 65536.0);
            if (!(m == m)) m = 0;  // NaN and infinities
            // fmod keeps the sign, so a negative product is lifted into range: -100 becomes 65436.
            if (m < 0) m += 65536.0;
            b->events[i].delta = static_cast<uint16_t>(m);
        }
    }
    critical_exit(nullptr);
    return nullptr;
}

void *seq_assist(t_seq *, void *, long kind, long index, char *dst) {
    static const char *const outlets[] = {" MIDI Data Out When Playing", " bang When Sequence Done", nullptr};
    classic_assist(dst, "%s", kind == 1 ? " MIDI Data In, Many Other Messages" : classic_pick(outlets, index));
    return nullptr;
}

void *seq_free(t_seq *x) {
    seq_freeseq(x);
    return nullptr;
}

void define() {
    classic_defineclass("seq", reinterpret_cast<t_method>(seq_free), sizeof(t_seq));
    seq_addmethods();
    classic_addmess(seq_int, "int", "\x01");
    classic_addmess(seq_float, "float", "\x02");
    classic_addmess(seq_tickmess, "tick");
    classic_addmess(seq_hook, "hook", "\x02");
    classic_addmess(seq_assist, "assist", "\x09");
}

}  // namespace

// Call it after classic_defineclass, as it adds to the class being defined. The handlers take a
// t_seq, and a follow can stand for one since its record begins with it. int and float stay out
// because the two classes answer them differently.
void seq_addmethods() {
    classic_addflags(CLASS_FLAG_DO_NOT_PURGE);  // a deferred read or write dies with the object
    classic_addmess(seq_recordmess, "record");
    classic_addmess(seq_appendmess, "append");
    classic_addmess(seq_stopmess, "stop");
    classic_addmess(seq_startmess, "start", "\x05");
    classic_addmess(seq_bang, "bang");
    classic_addmess(seq_delaymess, "delay", "\x01");
    classic_addmess(seq_readm, "read", "\x08");
    classic_addmess(seq_writem, "write", "\x08");
    classic_addmess(seq_printmess, "print");
    classic_addmess(seq_dumpmess, "dump");
}

void seq_initseq(t_seq *x) {
    seq_initstorage(x);
    x->clock = clock_new(x, reinterpret_cast<t_clock_fun>(seq_clockfun));
    x->ratefactor = 1024;
    // Set to a symbol rather than left null, since the file functions read filename->name without
    // a test.
    x->filename = gensym("");
    x->fileop = gensym("");
}

void seq_freeseq(t_seq *x) {
    // Nothing goes out of a dying object: what its outlets reach may be going too.
    x->sysex = 0;
    x->sysexout = 0;
    // Playback has to end before seq_clear frees blocks it may be reading.
    seq_stop(x);
    seq_clear(x);
    if (x->clock) freeobject(reinterpret_cast<t_object *>(x->clock));
    x->clock = nullptr;
}

void seq_delay(t_seq *x, long n) {
    if (seq_empty(x)) {
        object_warn(&x->ob, "empty");
        return;
    }
    if (n >= kSeqMaxDelta) {
        object_error(&x->ob, "delay limited to 65535");
        return;
    }
    // Deltas are relative, so changing the first one shifts the whole sequence and leaves the gaps
    // inside it alone. A negative n gives 0.
    x->first.events[0].delta = static_cast<uint16_t>(n > 0 ? n : 0);
}

void seq_print(t_seq *x) {
    // At most the first block is shown. It is copied inside the critical section and posted after
    // it, so that posting does not hold up the other users.
    SeqEvent events[kSeqBlockEvents];
    critical_enter(nullptr);
    int n = x->first.next ? kSeqBlockEvents : x->lastcount;
    bool more = x->first.next != nullptr;
    for (int i = 0; i < n; ++i) events[i] = x->first.events[i];
    critical_exit(nullptr);
    if (!n) {
        post("no sequence");
        return;
    }
    post("midiseq:");
    bool sysex = false;
    for (int i = 0; i < n; ++i) {
        const SeqEvent &e = events[i];
        long delta = e.delta;
        // Tested before sysex, since a filler can stand inside an open message and its other bytes
        // are no message data.
        if (e.status == kSeqFiller) {
            post("(%ld)-> ", delta);
        } else if (sysex || e.status == 0xF0) {
            post(sysex ? "(%ld)-> " : "(%ld) ", delta);
            // Stays set from one event to the next until a byte 0xF7, because a long message is
            // spread over events of four bytes each.
            sysex = true;
            for (int k = 0; k < 4; ++k) {
                uint8_t b = seq_eventbyte(e, k);
                post("%ld", static_cast<long>(b));
                post(" ");
                if (b == 0xF7) {
                    sysex = false;
                    break;
                }
            }
        } else {
            // The mask picks out 0xC0 to 0xDF, whose messages have one data byte: 0xC5 gives 0xC0
            // and length 2, 0x95 gives 0x80 and length 3.
            int len = e.status >= 0xF0 ? seq_messagelength(e.status) : (e.status & 0xE0) == 0xC0 ? 2 : 3;
            if (len >= 3) post("(%ld) %d %d %d", delta, e.status, e.data1, e.data2);
            else post("(%ld) %d %d", delta, e.status, e.data1);
        }
    }
    if (more) post("...");
}

void *seq_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_seq *>(classic_newobject(&g_seq, define));
    if (!x) return nullptr;
    seq_initseq(x);
    // The outlet made last is the left one, so MIDI data leave on the left and the bang on the
    // right.
    x->doneout = bangout(x);
    x->midiout = intout(x);
    if (ac > 0 && av && av[0].a_type == A_SYM) {
        x->filename = av[0].a_w.w_sym;
        // The name is kept even if the read fails, and failures are posted further down, so the
        // result is not needed.
        seq_readnamed(x, x->filename);
    }
    return x;
}

}  // namespace rux
