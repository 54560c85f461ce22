// The sequencer's record and what seq and follow share: event storage in a chain of blocks,
// recording MIDI bytes, playback from a clock, and the file formats. follow's record begins
// with seq's, so every function here takes either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rux_binbuf.h"
#include "rux_fileformat.h"
#include "rux_object.h"
#include "rux_sched.h"
#include "rux_types.h"

namespace rux {

// One event: a delta time in ms at normal speed, a status byte and up to three more bytes
// (the fourth only in system-exclusive events, which hold four message bytes each).
struct SeqEvent {
    uint16_t delta;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
};
static_assert(sizeof(SeqEvent) == 6, "events are six bytes");

// Byte i (0 the status place) of an event.
inline uint8_t seq_eventbyte(const SeqEvent &e, int i) {
    return i == 0 ? e.status : i == 1 ? e.data1 : i == 2 ? e.data2 : e.data3;
}
inline void seq_seteventbyte(SeqEvent &e, int i, uint8_t v) {
    (i == 0 ? e.status : i == 1 ? e.data1 : i == 2 ? e.data2 : e.data3) = v;
}

constexpr int kSeqBlockEvents = 16;
constexpr uint8_t kSeqFiller = 254;  // status of an event that only carries time
constexpr uint16_t kSeqMaxDelta = 65535;

struct SeqBlock {
    SeqBlock *next;
    SeqEvent events[kSeqBlockEvents];
};

// Where played bytes go: seq's MIDI outlet, follow's note-on filter.
struct t_seq;
using SeqSink = void (*)(t_seq *x, long byte);

struct t_seq {
    t_object ob;
    SeqBlock first;     // the first block lives in the object
    int16_t lastcount;  // events used in the last block
    SeqBlock *last;     // the last block (null: the first)
    t_outlet *midiout;
    t_outlet *doneout;
    // position of playback
    SeqBlock *curblock;
    int16_t curend;  // events used in the current block
    int16_t curindex;
    // recording
    double lastrecorded;  // time of the last recorded event (ms)
    uint8_t pending[4];
    int16_t expected;  // length of the pending message, 0 before any status
    int16_t bytepos;   // pending bytes held (1: the status alone)
    char sysex;        // a system-exclusive message is open
    char fresh;        // a status arrived and no message was made from it yet
    // playback
    t_clock *clock;
    char playing;
    char sysexout;
    int32_t ratefactor;  // 1048576 / rate
    double nextevent;    // ms of the next event since the start
    int32_t ticks;
    double lasttick;
    double tickdeadline;  // -1 waiting for the first tick in tick mode, 0 when not in tick mode
    char recording;
    char following;
    t_symbol *fileop;
    t_symbol *filename;
    SeqSink sink;
    uint32_t playgen;  // changes whenever playback stops or restarts
};

// The fields every sequence starts with (its storage, clock and names), and their release.
void seq_initseq(t_seq *x);
void seq_freeseq(t_seq *x);

// The current logical time in ms.
inline double seq_now() {
    double t = 0;
    clock_getftime(&t);
    return t;
}

// ---- storage (seq_events.cpp) ----
// Makes the object's storage empty and usable (constructors).
void seq_initstorage(t_seq *x);
// Frees every block but the first and empties the sequence.
void seq_clear(t_seq *x);
size_t seq_count(const t_seq *x);
inline bool seq_empty(const t_seq *x) { return !x->first.next && !x->lastcount; }
// Appends an event and answers it (the storage grows by a block when the last is full).
SeqEvent *seq_append(t_seq *x, const SeqEvent &e);
// The last event, or null when empty.
SeqEvent *seq_lastevent(t_seq *x);
// A copy of every event, taken under the global critical section.
std::vector<SeqEvent> seq_copy(t_seq *x);
// Replaces the events with `events` (built apart, then swapped in under the global critical
// section after stopping).
void seq_replace(t_seq *x, const std::vector<SeqEvent> &events);
// The events used in a block (only the last may be partly used).
inline int16_t seq_blockused(const t_seq *x, const SeqBlock *b) {
    return b->next ? int16_t{kSeqBlockEvents} : x->lastcount;
}
// Calls f(event) for every event in order.
template <typename F>
void seq_foreach(t_seq *x, F f) {
    for (SeqBlock *b = &x->first; b; b = b->next) {
        int n = seq_blockused(x, b);
        for (int i = 0; i < n; ++i) f(b->events[i]);
    }
}

// The most events a file may make: a gap of days at a slow tempo makes millions of fillers, so
// what a file may ask for is bounded rather than the memory it would take.
constexpr size_t kSeqMaxEvents = size_t{1} << 22;
// Appends an event to a list, first adding fillers while the delta exceeds 65535 ms; false
// (and nothing appended) when the list would then hold more than kSeqMaxEvents.
bool seq_pushdelta(std::vector<SeqEvent> &out, uint64_t delta, const SeqEvent &e);
// Bytes of a system message (status 0xF1 to 0xFF) counting the status; of a channel message
// 3, or 2 for 0xC0 to 0xDF.
int seq_messagelength(uint8_t status);

// ---- recording and playback (seq_record.cpp, seq_play.cpp) ----
void seq_recordbyte(t_seq *x, long b);
// Closes an open system-exclusive message being recorded ("incomplete sysex").
void seq_recordclose(t_seq *x);
void seq_record(t_seq *x);
void seq_appendrec(t_seq *x);
void seq_stop(t_seq *x);
void seq_start(t_seq *x, long rate);
void seq_tick(t_seq *x);
void seq_clockfun(t_seq *x);
// Sends one played byte where the object's played bytes go.
void seq_emit(t_seq *x, long byte);

// ---- messages shared with follow (seq.cpp) ----
// Adds the messages seq and follow answer alike to the class being defined.
void seq_addmethods();
void seq_delay(t_seq *x, long n);
void seq_print(t_seq *x);

// ---- files (seq_smf.cpp, seq_text.cpp, seq_files.cpp) ----
// Reads track data of a Standard MIDI File. `header`: the data begin with "MThd" (else track
// data only at 96 ticks per quarter note). On success the events read, `truncated` set when
// the data ended inside an event. Fails with the error to post: kSmfNotMidi ("%s: bad midi
// file", posted), kSmfBad (the same text as an alert), kSmfMultiTrack (the alert "%s: sorry,
// I take single-track files only"), kSmfTooLong (more than kSeqMaxEvents events).
enum SmfResult { kSmfOk = 0, kSmfNotMidi, kSmfBad, kSmfMultiTrack, kSmfTooLong };
SmfResult seq_parsesmf(const uint8_t *data, size_t size, bool header, std::vector<SeqEvent> &out, bool *truncated);
// The bytes of a format-0 Standard MIDI File holding the events.
std::vector<uint8_t> seq_writesmf(const std::vector<SeqEvent> &events);
// Parses text (as a binbuf reads a text file) into the binbuf; false when it cannot.
bool seq_textatoms(t_binbuf *b, const std::vector<uint8_t> &bytes);
// The atoms of a binbuf, semicolons included.
std::vector<t_atom> seq_binbufatoms(t_binbuf *b);
// Reads a text sequence from atoms (a binbuf's): kTextOk; kTextBroken (keeping the lines read)
// at a line out of shape; kTextTooLong when the lines would make more than kSeqMaxEvents events.
enum TextResult { kTextOk = 0, kTextBroken, kTextTooLong };
TextResult seq_parsetext(const t_atom *atoms, long count, std::vector<SeqEvent> &out);
// Fills the binbuf with the text lines of the events.
void seq_writetext(const std::vector<SeqEvent> &events, t_binbuf *b);

// Reads a file into the sequence by its type ('Midi', '9n8n', 'TEXT'); true when read.
bool seq_readfile(t_seq *x, const char *name, short path, t_fourcc type);
// Writes the sequence as a Standard MIDI File ('Midi') or text ('TEXT'); true when written.
bool seq_writefile(t_seq *x, const char *name, short path, t_fourcc type);
// Shows the file's raw bytes as decimal numbers in a new text editor; the editor, or null.
t_object *seq_dumpfile(t_seq *x, const char *name, short path);
// The messages: "read" and "write" (deferred to the main thread), "dump".
void seq_readmess(t_seq *x, t_symbol *s, long ac, t_atom *av);
void seq_writemess(t_seq *x, t_symbol *s, long ac, t_atom *av);
void seq_dump(t_seq *x);
// Finds the file by name and reads it (no dialog when it is not found); true when read.
bool seq_readnamed(t_seq *x, t_symbol *name);

}  // namespace rux
