// Text sequences: one line per event, "time status data1 [data2];" with the absolute time in
// ms, or "time byte byte byte byte;" for up to four bytes of a system-exclusive message.
#include <cstring>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_sysmem.h"
#include "objects/classic/seq/seq.h"

namespace rux {

// Copies the bytes into a temporary handle for binbuf_text to parse. The handle is freed whether
// or not parsing succeeds, and a failed allocation gives the same false as a failed parse.
bool seq_textatoms(t_binbuf *b, const std::vector<uint8_t> &bytes) {
    t_handle h = sysmem_newhandle(static_cast<t_ptr_size>(bytes.size()));
    if (!h) return false;
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    bool ok = binbuf_text(b, h, static_cast<long>(bytes.size())) == 0;
    sysmem_freehandle(h);
    return ok;
}

std::vector<t_atom> seq_binbufatoms(t_binbuf *b) {
    std::vector<t_atom> atoms;
    // Both start at zero and are moved on by binbuf_getatom, so they must outlive each pass of the
    // loop.
    long typeindex = 0, valueoffset = 0;
    t_atom a;
    while (binbuf_getatom(b, &typeindex, &valueoffset, &a) == 0) atoms.push_back(a);
    return atoms;
}

// Splits the atoms at semicolons and turns each line's absolute time into a delta from the line
// before. On failure, events from earlier lines stay in out.
TextResult seq_parsetext(const t_atom *atoms, long count, std::vector<SeqEvent> &out) {
    out.clear();
    int64_t previous = 0;
    bool sysex = false;
    long i = 0;
    while (i < count) {
        long start = i;
        while (i < count && atoms[i].a_type != A_SEMI) ++i;
        if (i >= count) return kTextBroken;  // a line without its semicolon
        long n = i - start;
        const t_atom *line = atoms + start;
        ++i;
        if (n == 0) continue;
        // A time and one to four bytes.
        if (n < 2 || n > 5) return kTextBroken;
        uint8_t bytes[4] = {0, 0, 0, 0};
        for (long k = 0; k < n; ++k) {
            if (line[k].a_type != A_LONG) return kTextBroken;
            if (k > 0) {
                t_atom_long v = line[k].a_w.w_long;
                if (v < 0 || v > 255) return kTextBroken;
                bytes[k - 1] = static_cast<uint8_t>(v);
            }
        }
        long nbytes = n - 1;
        // An open message carries over to later lines, so these may begin with a data byte until
        // one holds 0xF7.
        if (sysex || bytes[0] == 0xF0) {
            sysex = true;
            for (long k = 0; k < nbytes; ++k)
                if (bytes[k] == 0xF7) sysex = false;
        } else {
            if (bytes[0] < 0x80) return kTextBroken;
            // Statuses 0xC0 to 0xDF take one data byte: 0xC5 & 0xE0 is 0xC0, so two bytes in all,
            // while 0x90 needs three.
            if (nbytes != ((bytes[0] & 0xE0) == 0xC0 ? 2 : 3)) return kTextBroken;
        }
        int64_t time = line[0].a_w.w_long;
        // A time before the previous line's counts as no delay, as recording does.
        int64_t delta = time > previous ? time - previous : 0;
        // Set even when time runs backwards: times 100, 50, 80 give deltas 100, 0, 30.
        previous = time;
        if (!seq_pushdelta(out, static_cast<uint64_t>(delta), SeqEvent{0, bytes[0], bytes[1], bytes[2], bytes[3]}))
            return kTextTooLong;
    }
    return kTextOk;
}

void seq_writetext(const std::vector<SeqEvent> &events, t_binbuf *b) {
    int64_t time = 0;
    bool sysex = false;
    for (const SeqEvent &e : events) {
        // Added before any event is skipped, so a filler of 65535 followed by a delta of 10 writes
        // time 65545.
        time += e.delta;
        if (e.status == kSeqFiller) continue;
        t_atom line[5];
        long n = 0;
        atom_setlong(&line[n++], static_cast<t_atom_long>(time));
        // F0 1 2 3 4 F7 at time 0 becomes "0 240 1 2 3;" and "0 4 247;".
        if (sysex || e.status == 0xF0) {
            sysex = true;
            for (int i = 0; i < 4; ++i) {
                uint8_t v = seq_eventbyte(e, i);
                atom_setlong(&line[n++], v);
                if (v == 0xF7) {
                    sysex = false;
                    break;
                }
            }
        } else if (e.status >= 0x80) {
            atom_setlong(&line[n++], e.status);
            atom_setlong(&line[n++], e.data1);
            if ((e.status & 0xE0) != 0xC0) atom_setlong(&line[n++], e.data2);
        } else {
            continue;
        }
        binbuf_insert(b, nullptr, n, line);  // ends the line with its semicolon
    }
}

}  // namespace rux
