// Standard MIDI Files of one track: reading any bytes into events, and writing events at 96
// ticks per quarter note and 120 beats per minute (192 ticks per second). Every length and count
// read is checked against the data; times are computed in 64 bits; the events a file makes
// (fillers of long gaps included) are bounded.
#include <cstring>

#include "objects/classic/seq/seq.h"

namespace rux {

namespace {

constexpr uint32_t kDivision = 96;
constexpr uint64_t kWriteTicksPerSecond = 192;

struct Reader {
    const uint8_t *data;
    size_t pos;
    size_t end;

    bool byte(uint8_t &b) {
        if (pos >= end) return false;
        b = data[pos++];
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool quantity(uint32_t &v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
};

uint32_t be32(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Packs system-exclusive bytes four to an event.
struct SysexPacker {
    std::vector<SeqEvent> &out;
    int place = 4;  // bytes held by the last event
    bool open = false;

    // Each answers false, adding nothing, when the events would pass the bound.
    bool begin(uint64_t delta, uint8_t b) {
        if (!seq_pushdelta(out, delta, SeqEvent{0, b, 0, 0, 0})) return false;
        place = 1;
        return true;
    }
    bool put(uint8_t b) {
        if (place >= 4) return begin(0, b);
        SeqEvent &e = out.back();
        seq_seteventbyte(e, place, b);
        ++place;
        return true;
    }
    bool close() {
        if (!open) return true;
        open = false;
        return put(0xF7);
    }
};

void put_quantity(std::vector<uint8_t> &out, uint64_t v) {
    // A quantity holds 28 bits: a longer gap (over two weeks at 192 ticks per second) is
    // written as the longest one.
    if (v > 0x0FFFFFFF) v = 0x0FFFFFFF;
    uint8_t buf[4];
    int n = 0;
    buf[n++] = static_cast<uint8_t>(v & 0x7F);
    while (v >>= 7) buf[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (n) out.push_back(buf[--n]);
}

void put_be32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}


}  // namespace

SmfResult seq_parsesmf(const uint8_t *data, size_t size, bool header, std::vector<SeqEvent> &out, bool *truncated) {
    out.clear();
    *truncated = false;
    uint64_t tps = kDivision * 2;  // ticks per second at 120 beats per minute
    uint32_t division = kDivision;
    bool quarters = true;
    Reader r{data, 0, size};
    if (header) {
        if (size < 4 || std::memcmp(data, "MThd", 4) != 0) return kSmfNotMidi;
        if (size < 8 || be32(data + 4) != 6 || size < 8 + 6 + 8) return kSmfBad;
        if (be16(data + 8) != 0) return kSmfMultiTrack;
        auto div = static_cast<int16_t>(be16(data + 12));
        if (div > 0) {
            division = static_cast<uint32_t>(div);
            tps = uint64_t{division} * 2;
        } else {
            // Time code: frames per second (negative in the high byte) times ticks per frame.
            int frames = -static_cast<int8_t>(static_cast<uint16_t>(div) >> 8);
            int perframe = static_cast<uint16_t>(div) & 0xFF;
            if (frames <= 0 || perframe == 0) return kSmfBad;
            tps = static_cast<uint64_t>(frames) * static_cast<uint64_t>(perframe);
            quarters = false;
        }
        uint32_t length = be32(data + 18);
        r.pos = 22;
        // The track's own length bounds it when the file holds it; else the file's end does.
        if (length > 0 && length <= size - 22) r.end = 22 + length;
    }

    SysexPacker sysex{out};
    uint64_t carry = 0;  // the fraction of a ms carried, in 1/1024 ms
    uint8_t running = 0;
    while (r.pos < r.end) {
        uint32_t t;
        uint8_t b;
        if (!r.quantity(t) || !r.byte(b)) {
            *truncated = true;
            break;
        }
        uint64_t v = uint64_t{t} * 1024000 / tps + carry;
        uint64_t ms = v / 1024;
        carry = v % 1024;

        if (b == 0xF0 || b == 0xF7) {
            uint32_t length;
            if (!r.quantity(length)) {
                *truncated = true;
                break;
            }
            bool continuation = b == 0xF7 && sysex.open;
            if (!continuation && !sysex.close()) return kSmfTooLong;
            if (b == 0xF0) {
                if (!sysex.begin(ms, 0xF0)) return kSmfTooLong;
                sysex.open = true;
            }
            bool first = b != 0xF0;
            bool stop = false;
            for (uint32_t k = 0; k < length; ++k) {
                uint8_t c;
                // Only the closing 0xF7, as a packet's last byte, may carry the high bit.
                if (!r.byte(c) || ((c & 0x80) && !(c == 0xF7 && k + 1 == length))) {
                    // The message breaks off: it is closed and the reading ends.
                    sysex.open = true;
                    stop = true;
                    break;
                }
                if (first ? !sysex.begin(ms, c) : !sysex.put(c)) return kSmfTooLong;
                first = false;
                sysex.open = c != 0xF7;
            }
            if (first && b == 0xF7) {
                // An empty packet keeps its time; the next byte begins an event of its own.
                if (!seq_pushdelta(out, ms, SeqEvent{0, kSeqFiller, 0, 0, 0})) return kSmfTooLong;
                sysex.place = 4;
            }
            if (stop) {
                *truncated = true;
                break;
            }
            running = 0;
            continue;
        }
        if (!sysex.close()) return kSmfTooLong;
        if (b > 0xF0) {
            // A meta event (or another system byte read as one): type, length, data.
            uint8_t type;
            uint32_t length;
            if (!r.byte(type) || !r.quantity(length) || length > r.end - r.pos) {
                *truncated = true;
                break;
            }
            if (b == 0xFF && type == 0x51 && length >= 3 && quarters) {
                uint32_t usec = (uint32_t{r.data[r.pos]} << 16) | (uint32_t{r.data[r.pos + 1]} << 8) | r.data[r.pos + 2];
                // A tempo that gives no ticks per second is ignored: every delta is divided by it.
                uint64_t bpm = usec ? 60000000u / usec : 0;
                uint64_t ntps = bpm * division / 60;
                if (ntps > 0) tps = ntps;
            }
            r.pos += length;
            if (!seq_pushdelta(out, ms, SeqEvent{0, kSeqFiller, 0, 0, 0})) return kSmfTooLong;
            running = 0;
            continue;
        }
        if (b & 0x80) {
            running = b;
        } else if (running) {
            --r.pos;  // running status: the byte is the first data byte
        } else {
            *truncated = true;  // data without any status
            break;
        }
        int count = (running & 0xE0) == 0xC0 ? 1 : 2;
        uint8_t d[2] = {0, 0};
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) ok = r.byte(d[i]) && !(d[i] & 0x80);
        if (!ok) {
            *truncated = true;
            break;
        }
        if (!seq_pushdelta(out, ms, SeqEvent{0, running, d[0], d[1], 0})) return kSmfTooLong;
    }
    return sysex.close() ? kSmfOk : kSmfTooLong;
}

std::vector<uint8_t> seq_writesmf(const std::vector<SeqEvent> &events) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, kDivision,
                                'M', 'T', 'r', 'k', 0, 0, 0, 0};
    out.reserve(22 + events.size() * 5 + 4);
    uint64_t pending = 0;  // ms of events not written (fillers), added to the next one
    uint64_t carry = 0;    // in 1/1024 tick
    bool sysex = false;
    auto ticks_of = [&pending, &carry](uint64_t delta) {
        uint64_t v = (pending + delta) * kWriteTicksPerSecond * 1024 / 1000 + carry;
        pending = 0;
        carry = v % 1024;
        return v / 1024;
    };
    for (const SeqEvent &e : events) {
        if (e.status == kSeqFiller) {
            pending += e.delta;
            continue;
        }
        if (sysex || e.status == 0xF0) {
            bool first = e.status == 0xF0;
            uint8_t bytes[4];
            int n = 0;
            sysex = true;
            for (int i = first ? 1 : 0; i < 4; ++i) {
                bytes[n++] = seq_eventbyte(e, i);
                if (bytes[n - 1] == 0xF7) {
                    sysex = false;
                    break;
                }
            }
            put_quantity(out, ticks_of(e.delta));
            out.push_back(first ? 0xF0 : 0xF7);
            put_quantity(out, static_cast<uint64_t>(n));
            out.insert(out.end(), bytes, bytes + n);
            continue;
        }
        // Fillers, stray data and system messages (which a track cannot hold as events) keep
        // only their time.
        if (e.status < 0x80 || e.status >= 0xF0) {
            pending += e.delta;
            continue;
        }
        put_quantity(out, ticks_of(e.delta));
        out.push_back(e.status);
        out.push_back(e.data1);
        if ((e.status & 0xE0) != 0xC0) out.push_back(e.data2);
    }
    put_quantity(out, ticks_of(0));
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    put_be32(&out[18], static_cast<uint32_t>(out.size() - 22));
    return out;
}

}  // namespace rux
