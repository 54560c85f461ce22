// Recording MIDI bytes into events, timed by the scheduler's logical time; running status,
// system-exclusive messages four bytes to an event, and gaps longer than an event can carry.
#include "rux_critical.h"
#include "rux_post.h"
#include "objects/classic/seq/seq.h"

namespace rux {

namespace {

// Appends an event made now, after fillers for a gap longer than 65535 ms.
SeqEvent *make_event(t_seq *x, SeqEvent e) {
    double t = seq_now();
    double gap = t - x->lastrecorded;
    uint64_t delta = gap > 0 ? (gap < 1e15 ? static_cast<uint64_t>(gap) : uint64_t{1000000000000000}) : 0;
    while (delta > kSeqMaxDelta) {
        seq_append(x, SeqEvent{kSeqMaxDelta, kSeqFiller, 0, 0, 0});
        delta -= kSeqMaxDelta;
    }
    e.delta = static_cast<uint16_t>(delta);
    x->lastrecorded = t;
    return seq_append(x, e);
}

// The next byte of the open system-exclusive message: into the last event, or a new one when
// that holds four bytes.
void sysex_put(t_seq *x, uint8_t b) {
    SeqEvent *last = seq_lastevent(x);
    if (!last || x->bytepos >= 4) {
        make_event(x, SeqEvent{0, b, 0, 0, 0});
        x->bytepos = 1;
    } else {
        seq_seteventbyte(*last, x->bytepos++, b);
    }
    if (b == 0xF7) x->sysex = 0;
}

void check_truncated(t_seq *x) {
    if (x->expected > 1 && (x->fresh || x->bytepos > 1)) object_error(&x->ob, "truncated midi message");
}

void reset_recorder(t_seq *x) {
    x->expected = 0;
    x->bytepos = 0;
    x->fresh = 0;
    x->sysex = 0;
}

}  // namespace

void seq_recordbyte(t_seq *x, long value) {
    if (!x->recording || value < 0 || value > 255 || value == kSeqFiller) return;
    auto b = static_cast<uint8_t>(value);
    if (x->sysex) {
        if (b < 0x80 || b == 0xF7) {
            sysex_put(x, b);
            return;
        }
        object_error(&x->ob, "unterminated sysex");
        sysex_put(x, 0xF7);
    }
    if (b == 0xF0) {
        check_truncated(x);
        x->expected = 0;  // no running status after a system message
        x->fresh = 0;
        x->sysex = 1;
        make_event(x, SeqEvent{0, 0xF0, 0, 0, 0});
        x->bytepos = 1;
        return;
    }
    if (b >= 0x80) {
        check_truncated(x);
        x->expected = static_cast<int16_t>(seq_messagelength(b));
        x->pending[0] = b;
        x->bytepos = 1;
        x->fresh = 1;
        if (x->expected <= 1) {
            make_event(x, SeqEvent{0, b, 0, 0, 0});
            x->expected = 0;
            x->fresh = 0;
        }
        return;
    }
    if (x->expected <= 1) return;  // data before any status
    x->pending[x->bytepos++] = b;
    if (x->bytepos < x->expected) return;
    make_event(x, SeqEvent{0, x->pending[0], x->pending[1], x->expected > 2 ? x->pending[2] : uint8_t{0}, 0});
    x->bytepos = 1;
    x->fresh = 0;
    if (x->pending[0] >= 0xF0) x->expected = 0;  // system messages set no running status
}

void seq_recordclose(t_seq *x) {
    if (!x->sysex) return;
    object_error(&x->ob, "incomplete sysex");
    sysex_put(x, 0xF7);
}

void seq_record(t_seq *x) {
    critical_enter(nullptr);
    seq_stop(x);
    seq_clear(x);
    reset_recorder(x);
    x->lastrecorded = seq_now();
    x->recording = 1;
    critical_exit(nullptr);
}

void seq_appendrec(t_seq *x) {
    critical_enter(nullptr);
    seq_stop(x);
    reset_recorder(x);
    x->lastrecorded = seq_now();
    x->recording = 1;
    critical_exit(nullptr);
}

}  // namespace rux
