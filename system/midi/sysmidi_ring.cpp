// The MIDI input ring: driver threads append packets, the scheduler's poll takes them one at a
// time. Records are kept whole: one that starts just below the ring's end runs on into the spare
// bytes, and a packet too long for that is stored as several records. The writer never passes
// the reader: a packet that does not fit is dropped whole and counted.
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "rux_post.h"
#include "rux_sched.h"
#include "app/startup/main.h"
#include "kernel/objects/critical.h"
#include "system/info/post.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_wake.h"
#include "sysmidi.h"

namespace rux {

namespace {

// A record: the port, the flags byte, the length and, without the no-stamp flag, the stamp.
constexpr int32_t kHeaderPort = sizeof(t_sysmidi_port *);
constexpr int32_t kHeaderShort = kHeaderPort + 1 + 4;
constexpr int32_t kHeaderLong = kHeaderShort + 8;
// The most data bytes of one record, so that any record fits into the spare bytes.
constexpr int32_t kChunkShort = kSysmidiRingSpare - kHeaderShort;
constexpr int32_t kChunkLong = kSysmidiRingSpare - kHeaderLong;

std::atomic<int> g_writing{0};
std::atomic<long> g_dropped{0};
long g_reported = 0;  // dropped packets already reported (reader side)
// The input ports that packets may name; read and changed under the MIDI lock.
std::unordered_set<t_sysmidi_port *> g_inports;

// Whether records of these sizes, written one after another from w, stay clear of the reader.
bool fits(int32_t w, int32_t r, int32_t size, int32_t header, int32_t chunk, long length) {
    long left = length;
    do {
        int32_t n = static_cast<int32_t>(left < chunk ? left : chunk);
        int32_t e = w + header + n;
        if (w >= r) {
            if (e >= size) {
                if (r == 0) return false;  // wrapping to 0 would look like an empty ring
                w = 0;
            } else {
                w = e;
            }
        } else {
            if (e >= r) return false;
            w = e;
        }
        left -= n;
    } while (left > 0);
    return true;
}

struct Taken {
    t_sysmidi_port *port = nullptr;
    unsigned char data[kSysmidiRingSpare];
    long length = 0;
};
// The copy of the packet being parsed, one per polling thread. Only a pointer lives in
// thread-local storage, which threads with small stacks share.
thread_local std::unique_ptr<Taken> t_taken_ptr;
Taken &taken() {
    if (!t_taken_ptr) t_taken_ptr.reset(new Taken);
    return *t_taken_ptr;
}

bool input_possible() { return sysmidi_hasdrivers(); }

bool input_take(void **packet, double *stamp) {
    Taken &t = taken();
    unsigned char *data = nullptr;
    if (sysmidi_dequeuepacket(&t.port, &data, stamp, &t.length) != 0) return false;
    *packet = &t;
    return true;
}

void input_parse(void *packet, double time) {
    auto *t = static_cast<Taken *>(packet);
    sysmidi_parsepacket(time, t->length, t->data, t->port);
}

const SchedMidiInput g_input{input_possible, input_take, input_parse};

}  // namespace

void sysmidi_installinput() { sched_setmidiinput(&g_input); }

long sysmidi_droppedpackets() { return g_dropped.load(); }

bool sysmidi_ringhasdata() {
    t_sysmidi *x = sysmidi_object();
    if (!x || !x->ring) return false;
    CriticalGuard guard(sysmidi_lock());
    return x->readpos != x->writepos;
}

void sysmidi_ringreset() {
    t_sysmidi *x = sysmidi_object();
    if (!x) return;
    CriticalGuard guard(sysmidi_lock());
    x->readpos = x->writepos = 0;
}

void sysmidi_ring_addport(t_sysmidi_port *port) {
    CriticalGuard guard(sysmidi_lock());
    g_inports.insert(port);
}

void sysmidi_ring_removeport(t_sysmidi_port *port) {
    CriticalGuard guard(sysmidi_lock());
    g_inports.erase(port);
}

long sysmidi_dequeuepacket(t_sysmidi_port **port, unsigned char **data, double *stamp, long *length) {
    t_sysmidi *x = sysmidi_object();
    if (!x || !x->ring || g_writing.load() > 0) return -1;
    {
        CriticalGuard guard(sysmidi_lock());
        int32_t r = x->readpos, w = x->writepos, size = x->ringsize;
        int32_t avail = r <= w ? w - r : size - r + w;
        if (avail <= 0) return -1;
        const unsigned char *at = x->ring + r;
        t_sysmidi_port *p = nullptr;
        unsigned char flags = 0;
        int32_t len = 0;
        std::memcpy(&p, at, kHeaderPort);
        flags = at[kHeaderPort];
        std::memcpy(&len, at + kHeaderPort + 1, 4);
        int32_t header = kHeaderShort;
        double t = 0;
        if (flags & SYSMIDI_PACKET_NOSTAMP) {
            clock_getftime(&t);
        } else {
            std::memcpy(&t, at + kHeaderShort, 8);
            header = kHeaderLong;
        }
        // Only the writer fills the ring, with records it checked; a length out of range means
        // the ring is damaged: start it afresh rather than read past the record.
        if (len < 0 || len > kSysmidiRingSpare - header) {
            x->readpos = x->writepos = 0;
            return -1;
        }
        Taken &copy = taken();
        std::memcpy(copy.data, at + header, static_cast<size_t>(len));
        int32_t next = r + header + len;
        x->readpos = next >= size ? 0 : next;
        if (main_debugswitch) post("got data %ld bytes port %ld", static_cast<long>(len), reinterpret_cast<long>(p));
        // A port deleted while its packets waited is no port any more.
        if (p && !g_inports.count(p)) p = nullptr;
        if (p && p->driver) {
            t_mididriver_ackfn ack = reinterpret_cast<t_mididriver *>(p->driver)->ack;
            if (ack) ack(reinterpret_cast<t_mididriver *>(p->driver), p);
        }
        *port = p;
        *data = copy.data;
        *stamp = t;
        *length = len;
    }
    long dropped = g_dropped.load();
    if (dropped != g_reported) {
        g_reported = dropped;
        post_warning("sysmidi: %ld incoming MIDI packets dropped so far: the input ring was full", dropped);
    }
    return 0;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void sysmidi_enqbigpacket(t_sysmidi_port *port, const unsigned char *data, double stamp, long length,
                                  short nostamp) {
    t_sysmidi *x = sysmidi_object();
    if (!x || !x->ring) return;
    if (length < 0 || (length > 0 && !data)) {
        g_dropped.fetch_add(1);
        return;
    }
    const unsigned char flags = nostamp ? SYSMIDI_PACKET_NOSTAMP : 0;
    const int32_t header = nostamp ? kHeaderShort : kHeaderLong;
    const int32_t chunk = nostamp ? kChunkShort : kChunkLong;
    g_writing.fetch_add(1);
    {
        CriticalGuard guard(sysmidi_lock());
        if (!g_inports.count(port) || length > x->ringsize ||
            !fits(x->writepos, x->readpos, x->ringsize, header, chunk, length)) {
            g_dropped.fetch_add(1);
        } else {
            long left = length;
            const unsigned char *from = data;
            do {
                int32_t n = static_cast<int32_t>(left < chunk ? left : chunk);
                unsigned char *at = x->ring + x->writepos;
                std::memcpy(at, &port, kHeaderPort);
                at[kHeaderPort] = flags;
                std::memcpy(at + kHeaderPort + 1, &n, 4);
                if (!nostamp) std::memcpy(at + kHeaderShort, &stamp, 8);
                if (n) std::memcpy(at + header, from, static_cast<size_t>(n));
                int32_t e = x->writepos + header + n;
                x->writepos = e >= x->ringsize ? 0 : e;
                from += n;
                left -= n;
            } while (left > 0);
        }
    }
    g_writing.fetch_sub(1);
    sched_wakeformidi();
}

}  // extern "C"
