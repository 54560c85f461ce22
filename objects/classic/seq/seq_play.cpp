// Playback from a scheduler clock at a rate (1024 normal speed), or in step with external ticks
// (48 a second is normal speed).
#include "rux_outlet.h"
#include "rux_post.h"
#include "objects/classic/seq/seq.h"

namespace rux {

namespace {

constexpr double kTickWindow = 40;  // ms a tick lets playback run ahead

// The delay of a delta at the current rate, in ms.
double scaled(const t_seq *x, uint64_t delta) { return static_cast<double>(delta * static_cast<uint64_t>(x->ratefactor)) / 1024.0; }

// Moves to the next event; false at the end.
bool advance(t_seq *x) {
    if (++x->curindex < x->curend) return true;
    if (!x->curblock->next) return false;
    x->curblock = x->curblock->next;
    x->curend = seq_blockused(x, x->curblock);
    x->curindex = 0;
    return x->curindex < x->curend;
}

void output(t_seq *x, const SeqEvent &e) {
    if (e.status == kSeqFiller) return;
    if (x->sysexout || e.status == 0xF0) {
        x->sysexout = 1;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = seq_eventbyte(e, i);
            seq_emit(x, b);
            if (b == 0xF7) {
                x->sysexout = 0;
                break;
            }
        }
        return;
    }
    if (e.status < 0x80) return;  // a stray data byte leads nothing
    int n = e.status >= 0xF0 ? seq_messagelength(e.status) : (e.status & 0xE0) == 0xC0 ? 2 : 3;
    for (int i = 0; i < n; ++i) seq_emit(x, seq_eventbyte(e, i));
}

void finish(t_seq *x) {
    x->playing = 0;
    ++x->playgen;
    outlet_bang(x->doneout);
}

}  // namespace

void seq_emit(t_seq *x, long byte) {
    if (x->sink) x->sink(x, byte);
    else outlet_int(x->midiout, static_cast<t_atom_long>(byte));
}

void seq_stop(t_seq *x) {
    if (x->recording) seq_recordclose(x);
    if (x->sysexout) {
        object_error(&x->ob, "incomplete sysex");
        x->sysexout = 0;
        seq_emit(x, 0xF7);
    }
    x->recording = 0;
    x->playing = 0;
    x->following = 0;
    ++x->playgen;
    if (x->clock) clock_unset(x->clock);
}

void seq_start(t_seq *x, long rate) {
    seq_stop(x);
    x->tickdeadline = rate < 0 ? -1.0 : 0.0;
    x->curblock = &x->first;
    x->curend = seq_blockused(x, &x->first);
    x->curindex = 0;
    if (!x->curend) return;
    x->playing = 1;
    x->ratefactor = static_cast<int32_t>(1048576 / (rate > 0 ? rate : 1024));
    x->nextevent = x->first.events[0].delta;
    x->ticks = 0;
    if (x->tickdeadline == 0) {
        double wait = scaled(x, x->first.events[0].delta);
        clock_fdelay(x->clock, wait > 0 ? wait : 0);
    }
}

void seq_clockfun(t_seq *x) {
    if (!x->playing) return;
    uint32_t gen = x->playgen;
    for (;;) {
        if (x->curindex >= x->curend) {
            finish(x);
            return;
        }
        output(x, x->curblock->events[x->curindex]);
        if (x->playgen != gen || !x->playing) return;  // what the bytes reached stopped or restarted us
        if (!advance(x)) {
            finish(x);
            return;
        }
        uint16_t delta = x->curblock->events[x->curindex].delta;
        if (!delta) continue;
        double wait = scaled(x, delta);
        x->nextevent += delta;
        if (x->tickdeadline == 0 || seq_now() + wait < x->tickdeadline) clock_fdelay(x->clock, wait);
        return;
    }
}

void seq_tick(t_seq *x) {
    if (!x->playing || x->tickdeadline == 0) return;
    double t = seq_now();
    if (x->ticks == 0) {
        x->lasttick = t;
        x->ticks = 1;
        return;
    }
    double d = t - x->lasttick;
    d = d < 2 ? 2 : d > 1200 ? 1200 : d;
    x->lasttick = t;
    // The rate factor scales sequence time to real time (1024 at a tick every 1000/48 ms): it
    // grows as the ticks slow down.
    x->ratefactor = static_cast<int32_t>(d * 1048576.0 / 21333.0);
    int32_t n = x->ticks;
    double position = (n / 48) * 1000.0 + (n % 48) * 21333 / 1024.0;
    if (x->ticks < INT32_MAX) ++x->ticks;
    x->tickdeadline = t + kTickWindow;
    double wait = (x->nextevent - position) * x->ratefactor / 1024.0;
    if (wait <= kTickWindow) clock_fdelay(x->clock, wait > 0 ? wait : 0);
}

}  // namespace rux
