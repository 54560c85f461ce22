// "follow": a score follower. The score is a sequence kept as seq keeps it; played pitches that
// match a note a little ahead move the position there, tolerating a few missed notes and
// remembering the skipped ones so that a late one does not move the position again.
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/seq/seq.h"
#include "objects/classic/seq/seq_classes.h"

namespace rux {

namespace {

// Follows a player through a score stored as a seq sequence. A played pitch enters follow_int,
// which records it or hands it to follow_match; that scans forward from the awaited note with
// advance, and on a match sends the note counts passed, otherwise puts the position back. The
// awaited note is the playback position of the sequence itself, so follow_follow stops playback
// before it rewinds. Bytes that the sequence plays, or that follow_next sends for a single note,
// go through follow_in1, which reduces them to pitches.
constexpr int kRecent = 16;

struct RecentNote {
    int32_t time;  // score time, ms
    int16_t pitch;  // 0: empty
};

struct t_follow {
    t_seq s;  // first, so that the sequence functions take a follow
    // Zero-based index of the awaited note, which is also the number of score notes behind it.
    int32_t notecount;  // -1 before the start
    double scoretime;
    // Score time of the last matched note, not clock time; remembered notes expire against it.
    double lastmatch;
    double lastmatchreal;
    // Mismatching notes a scan may pass before the window starts to limit it.
    int16_t skiplimit;
    // In ms of score time: how far a scan may go on once skiplimit is exceeded, and how long a
    // skipped note is remembered.
    int16_t window;
    RecentNote recent[kRecent];
    char filter;  // 0 ignore, 1 expect a pitch, 2 expect a velocity
    uint8_t heldpitch;
    char octave;
    t_outlet *indexout;
    t_outlet *pitchout;
};

t_classhandle g_follow = nullptr;

// ---- the score position (the sequence's playback position; index -1 before the start) ----

struct Position {
    SeqBlock *block;
    int16_t end;
    int16_t index;
};

Position position(const t_follow *x) { return {x->s.curblock, x->s.curend, x->s.curindex}; }
void setposition(t_follow *x, const Position &p) {
    x->s.curblock = p.block;
    x->s.curend = p.end;
    x->s.curindex = p.index;
}

// In MIDI a note-on with velocity 0 means note-off, so it is no score note. The mask drops the
// channel: 0x93 counts like 0x90.
bool is_note(const SeqEvent &e) { return (e.status & 0xF0) == 0x90 && e.data2 != 0; }

// The current score note, or null (before the start or past the end).
const SeqEvent *current(const t_follow *x) {
    const t_seq *s = &x->s;
    if (!s->curblock || s->curindex < 0 || s->curindex >= s->curend) return nullptr;
    return &s->curblock->events[s->curindex];
}

void rewind(t_follow *x) {
    x->s.curblock = &x->s.first;
    x->s.curend = seq_blockused(&x->s, &x->s.first);
    // advance increments before it reads, so -1 makes its first call look at event 0 and bring the
    // count to 0.
    x->s.curindex = -1;
    x->notecount = -1;
    x->scoretime = 0;
}

// Moves to the next score note, adding the delta times passed to the score time and 1 to the
// note count. Past the last note the position is at the end (no current note).
bool advance(t_follow *x, bool quiet) {
    t_seq *s = &x->s;
    // Counted before the search, so that after the last note the count equals the number of notes:
    // with two notes it goes -1, 0, 1, 2.
    ++x->notecount;
    if (!s->curblock) {
        if (!quiet) object_post(&s->ob, "still end of score");
        return false;
    }
    SeqBlock *b = s->curblock;
    int16_t i = s->curindex;
    int16_t end = s->curend;
    // Deltas of events that are no notes count too: a note-off 50 ms after a note and the next
    // note 70 ms later move the score time by 120. The sum reaches scoretime only if a note is
    // found.
    double passed = 0;
    for (;;) {
        if (++i >= end) {
            if (!b->next) break;
            b = b->next;
            end = seq_blockused(s, b);
            i = 0;
            if (!end) break;
        }
        const SeqEvent &e = b->events[i];
        passed += e.delta;
        if (is_note(e)) {
            s->curblock = b;
            s->curend = end;
            s->curindex = i;
            x->scoretime += passed;
            return true;
        }
    }
    // A null block marks the end: current then answers null and later calls stop at the test
    // above.
    s->curblock = nullptr;
    s->curend = 0;
    s->curindex = 0;
    if (!quiet) object_post(&s->ob, "still end of score");
    return false;
}

bool matches(const t_follow *x, long played, long pitch) {
    return played == pitch || (x->octave && (played == pitch + 12 || played == pitch - 12));
}

void empty_recent(t_follow *x) {
    for (RecentNote &r : x->recent) r = RecentNote{0, 0};
}

void output_counts(t_follow *x, int32_t from, int32_t to) {
    for (int32_t n = from; n <= to; ++n) outlet_int(x->indexout, n);
}

void follow_match(t_follow *x, long a) {
    // The scan moves the real position, so it is saved here in case nothing matches.
    Position kept = position(x);
    int32_t keptcount = x->notecount;
    double keptscore = x->scoretime;

    for (RecentNote &r : x->recent) {
        if (!r.pitch) continue;
        // With a window of 150 and the last match at 1000, a note skipped at 850 is forgotten and
        // one at 851 still counts.
        if (x->window <= x->lastmatch - r.time) {
            r.pitch = 0;
            continue;
        }
        if (matches(x, a, r.pitch)) {
            // Clearing the entry lets it absorb one late note only; when the pitch is played again
            // it is looked for ahead.
            r.pitch = 0;  // a late note already passed over
            return;
        }
    }

    RecentNote passed[kRecent];
    int npassed = 0, oldest = 0;
    int count = 0;
    bool exceeded = false;
    double deadline = 0;
    const SeqEvent *note = nullptr;
    for (;;) {
        const SeqEvent *e = current(x);
        if (!e) break;
        if (exceeded && x->scoretime > deadline) break;
        if (matches(x, a, e->data1)) {
            note = e;
            break;
        }
        // With a skiplimit of 2, mismatches at 0, 200 and 400 ms make the third one set the
        // deadline to 400 + 150 = 550: a note at 500 is still compared, one at 560 ends the scan.
        if (!exceeded && ++count > x->skiplimit) {
            exceeded = true;
            deadline = x->scoretime + x->window;
        }
        RecentNote r{static_cast<int32_t>(x->scoretime), static_cast<int16_t>(e->data1)};
        if (npassed < kRecent) {
            passed[npassed++] = r;
        } else {
            // The ring is full, so the oldest skipped note gives way and the last 16 are kept.
            passed[oldest] = r;
            oldest = (oldest + 1) % kRecent;
        }
        advance(x, true);
    }
    if (!note) {
        setposition(x, kept);
        x->notecount = keptcount;
        x->scoretime = keptscore;
        return;
    }
    x->lastmatch = x->scoretime;
    RecentNote table[kRecent];
    int n = 0;
    // Starting at oldest puts the ring back in score order. The newly skipped notes go in first,
    // so that older ones only fill the room left.
    for (int k = 0; k < npassed; ++k) table[n++] = passed[(oldest + k) % kRecent];
    for (const RecentNote &r : x->recent)
        if (r.pitch && n < kRecent) table[n++] = r;
    for (int k = 0; k < kRecent; ++k) x->recent[k] = k < n ? table[k] : RecentNote{0, 0};
    // Steps past the matched note, so that the next pitch is compared with the one after it.
    advance(x, false);
    x->lastmatchreal = seq_now();
    // Skipped notes are reported too: from count 4, a match one note further on leaves the count
    // at 6 and sends 5, then 6.
    output_counts(x, keptcount + 1, x->notecount);
}

// ---- messages ----

// Played bytes reach the note-on filter, whose pitches leave the pitch outlet.
void *follow_in1(t_follow *x, long b) {
    if (b >= 0x80) {
        x->filter = (b & 0xF0) == 0x90 ? 1 : 0;
    } else if (x->filter == 1) {
        x->heldpitch = static_cast<uint8_t>(b & 0x7F);
        x->filter = 2;
    } else if (x->filter == 2) {
        // Expects a pitch again without a new status, so running status works: 144, 60, 100, 62,
        // 90 sends 60 and 62.
        x->filter = 1;
        outlet_int(x->pitchout, x->heldpitch & 127);
    }
    return nullptr;
}

// The cast holds only because s is the first member of t_follow.
void follow_sink(t_seq *s, long b) { follow_in1(reinterpret_cast<t_follow *>(s), b); }

void *follow_int(t_follow *x, long n) {
    if (x->s.recording) {
        // Only a pitch comes in, so a whole note-on is made up: status 144, the pitch in 7 bits
        // and velocity 60. A velocity of 0 would make is_note pass over it.
        seq_recordbyte(&x->s, 144);
        seq_recordbyte(&x->s, n & 127);
        seq_recordbyte(&x->s, 60);
    } else if (x->s.following) {
        follow_match(x, n);
    }
    return nullptr;
}

void *follow_float(t_follow *x, double f) { return follow_int(x, float_to_long(f)); }

// Starts following at note n, counted from 0: one advance reaches note 0 and n more reach note n.
// A negative n acts as 0.
void *follow_follow(t_follow *x, long n) {
    seq_stop(&x->s);
    empty_recent(x);
    rewind(x);
    x->lastmatch = 0;
    x->s.following = 1;
    advance(x, false);
    for (long k = 0; k < n; ++k) advance(x, false);
    x->lastmatchreal = seq_now();
    outlet_int(x->indexout, x->notecount);
    return nullptr;
}

void *follow_next(t_follow *x) {
    empty_recent(x);
    if (!x->s.following) {
        object_error(&x->s.ob, "next: need to turn on follow");
        return nullptr;
    }
    if (const SeqEvent *e = current(x)) {
        // Copied first, because sending the pitch runs whatever is connected to the outlet, and
        // that could change the stored events.
        SeqEvent note = *e;
        follow_in1(x, note.status);
        follow_in1(x, note.data1);
        follow_in1(x, note.data2);
        advance(x, false);
    } else {
        object_post(&x->s.ob, "end of score");
    }
    x->lastmatchreal = seq_now();
    x->lastmatch = 0;
    outlet_int(x->indexout, x->notecount);
    return nullptr;
}

void *follow_assist(t_follow *, void *, long kind, long index, char *dst) {
    static const char *const outlets[] = {" Number of Note In Score", " MIDI Pitch Output", nullptr};
    classic_assist(dst, "%s", kind == 1 ? " MIDI Pitch Input, Many Other Messages" : classic_pick(outlets, index));
    return nullptr;
}

void *follow_free(t_follow *x) {
    seq_freeseq(&x->s);
    return nullptr;
}

void define() {
    classic_defineclass("follow", reinterpret_cast<t_method>(follow_free), sizeof(t_follow));
    classic_addmess(follow_int, "int", "\x01");
    classic_addmess(follow_float, "float", "\x02");
    classic_addmess(follow_in1, "in1", "\x01");
    classic_addmess(follow_follow, "follow", "\x05");
    classic_addmess(follow_next, "next");
    seq_addmethods();  // start, bang, stop, delay, record, append, read, write, dump, print
    classic_addmess(follow_assist, "assist", "\x09");
}

}  // namespace

void *follow_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_follow *>(classic_newobject(&g_follow, define));
    if (!x) return nullptr;
    seq_initseq(&x->s);
    x->s.sink = follow_sink;
    x->skiplimit = 2;
    x->window = 150;
    x->notecount = -1;
    // Outlets are made from right to left, so the index outlet, made last, is the left one, as
    // follow_assist lists them.
    x->pitchout = intout(x);
    x->indexout = intout(x);
    long i = 0;
    if (!av) ac = 0;
    if (i < ac && av[i].a_type == A_SYM && av[i].a_w.w_sym == gensym("-o")) {
        x->octave = 1;
        ++i;
    }
    if (i < ac) {
        if (av[i].a_type != A_SYM) {
            object_error(&x->s.ob, "bad filename");
        } else {
            x->s.filename = av[i].a_w.w_sym;
            if (!seq_readnamed(&x->s, x->s.filename)) object_error(&x->s.ob, "couldn't read %s", x->s.filename->name);
        }
        // A bad argument still uses up its place, so those after it keep their meaning.
        ++i;
    }
    if (i < ac) {
        if (av[i].a_type != A_LONG) {
            object_error(&x->s.ob, "third arg needs an integer");
        } else {
            t_atom_long v = av[i].a_w.w_long;
            // Limited before the cast, which would otherwise wrap: 40000 becomes 32767, not
            // -25536.
            x->skiplimit = static_cast<int16_t>(v < 0 ? 0 : v > INT16_MAX ? INT16_MAX : v);
        }
        ++i;
    }
    if (i < ac) {
        if (av[i].a_type != A_LONG) {
            object_error(&x->s.ob, "fourth arg needs an integer");
        } else {
            t_atom_long v = av[i].a_w.w_long;
            // A window of 0 or less forgets skipped notes at once, since their times are never
            // later than the last match.
            x->window = static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
        }
    }
    // Done after the read, because seq_replace leaves the index at 0 and the current block's count
    // at 0; following needs -1 and the real count.
    rewind(x);
    return x;
}

}  // namespace rux
