// Fuzz target: the sequencer's files. Any bytes are read as a MIDI file (with and without the
// header), and as a text sequence; what was read is written again and must read back as the
// same real events (text), or without a fault (MIDI files, whose times are rounded to ticks).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"
#include "objects/classic/seq/seq.h"

namespace {

using rux::SeqEvent;

bool same(const SeqEvent &a, const SeqEvent &b) {
    return a.delta == b.delta && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.data3 == b.data3;
}

void midi(const uint8_t *data, size_t size, bool header) {
    std::vector<SeqEvent> events;
    bool truncated = false;
    if (rux::seq_parsesmf(data, size, header, events, &truncated) != rux::kSmfOk) return;
    std::vector<uint8_t> written = rux::seq_writesmf(events);
    std::vector<SeqEvent> again;
    if (rux::seq_parsesmf(written.data(), written.size(), true, again, &truncated) != rux::kSmfOk) std::abort();
    if (truncated) std::abort();  // what the writer makes is whole
}

void text(const uint8_t *data, size_t size) {
    t_binbuf *b = binbuf_new();
    std::vector<uint8_t> bytes(data, data + size);
    if (rux::seq_textatoms(b, bytes)) {
        std::vector<t_atom> atoms = rux::seq_binbufatoms(b);
        std::vector<SeqEvent> events;
        rux::seq_parsetext(atoms.data(), static_cast<long>(atoms.size()), events);
        t_binbuf *w = binbuf_new();
        rux::seq_writetext(events, w);
        std::vector<t_atom> back = rux::seq_binbufatoms(w);
        std::vector<SeqEvent> again;
        if (rux::seq_parsetext(back.data(), static_cast<long>(back.size()), again) != rux::kTextOk) std::abort();
        freeobject(w);
        // Lines the writer leaves out (fillers, stray data) may change the deltas around them;
        // a sequence of channel messages only must come back as it was.
        bool plain = true;
        for (const SeqEvent &e : events) plain = plain && e.status >= 0x80 && e.status < 0xF0;
        if (plain && again.size() == events.size())
            for (size_t i = 0; i < events.size(); ++i)
                if (!same(events[i], again[i])) std::abort();
        if (plain && again.size() != events.size()) std::abort();
    }
    freeobject(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    midi(data, size, true);
    midi(data, size, false);
    text(data, size);
    return 0;
}
